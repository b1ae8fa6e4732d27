#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

// A glibc locale compiled with localedef into a private folder, with LOCPATH
// pointing there, so a test can run in a locale the machine has not
// generated. glibc reads LOCPATH at every setlocale() and newlocale().
class MadeLocale {
  public:
    // For example MadeLocale("zh_CN", "GB18030") makes "zh_CN.GB18030".
    MadeLocale(const std::string& source, const std::string& charmap)
        : name_(source + "." + charmap) {
        const std::string out = (dir_.path() / name_).string();
        std::vector<std::string> args = {"localedef", "-i", source, "-f", charmap, out};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid) {
            return;
        }
        // localedef warns (exit status 1) about some charmaps and still writes the locale.
        made_ = std::filesystem::exists(std::filesystem::path(out) / "LC_CTYPE");
        if (made_) {
            ::setenv("LOCPATH", dir_.path().c_str(), 1);
        }
    }
    MadeLocale(const MadeLocale&) = delete;
    MadeLocale& operator=(const MadeLocale&) = delete;
    ~MadeLocale() {
        if (made_) {
            ::unsetenv("LOCPATH");
        }
    }

    bool made() const { return made_; }
    const std::string& name() const { return name_; }

  private:
    TempDir dir_;
    std::string name_;
    bool made_ = false;
};
