#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

// Builds a locale (say cs_CZ in ISO-8859-2) with localedef in a folder of its
// own and puts it in force for the whole process and its environment, as the
// window does with setlocale(LC_ALL, ""). Everything comes back afterwards.
// When the locale cannot be made, SkipReason() says why and nothing changed.
class ScopedLocale {
  public:
    ScopedLocale(const std::string& source, const std::string& charmap)
        : name_(source + "." + charmap) {
        if (Run("command -v localedef >/dev/null 2>&1") != 0) {
            skipReason_ = "localedef is not installed";
            return;
        }
        Save("LOCPATH");
        Save("LC_ALL");
        Save("LANGUAGE");
        oldLocale_ = std::setlocale(LC_ALL, nullptr);
        // localedef warns (and may exit non-zero) about harmless things; what
        // counts is whether the locale loads.
        Run("localedef -i " + source + " -f " + charmap + " '" + (dir_ / name_) +
            "' >/dev/null 2>&1");
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        if (std::setlocale(LC_ALL, name_.c_str()) == nullptr && ::geteuid() == 0) {
            // A C library that ignores LOCPATH: the system's own locales then.
            ::unsetenv("LOCPATH");
            Run("localedef -i " + source + " -f " + charmap + " " + name_ + " >/dev/null 2>&1");
        }
        if (std::setlocale(LC_ALL, name_.c_str()) == nullptr) {
            skipReason_ = "cannot make the locale " + name_;
            Restore();
            return;
        }
        ::setenv("LC_ALL", name_.c_str(), 1);
        // It would choose the messages' language over the locale's.
        ::unsetenv("LANGUAGE");
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        if (skipReason_.empty()) {
            Restore();
        }
    }

    const std::string& SkipReason() const { return skipReason_; }
    // For a process that ends without destructors: the locale stays loaded.
    void RemoveFiles() const {
        std::error_code ignored;
        std::filesystem::remove_all(dir_.path(), ignored);
    }
    const std::string& Name() const { return name_; }

  private:
    struct Variable {
        std::string name;
        std::optional<std::string> value;
    };

    static int Run(const std::string& command) { return std::system(command.c_str()); }

    void Save(const char* name) {
        const char* value = std::getenv(name);
        saved_[count_++] = {name,
                            value != nullptr ? std::optional<std::string>(value) : std::nullopt};
    }

    void Restore() {
        for (int i = 0; i < count_; ++i) {
            if (saved_[i].value) {
                ::setenv(saved_[i].name.c_str(), saved_[i].value->c_str(), 1);
            } else {
                ::unsetenv(saved_[i].name.c_str());
            }
        }
        std::setlocale(LC_ALL, oldLocale_.c_str());
    }

    TempDir dir_;
    std::string name_;
    std::string skipReason_;
    std::string oldLocale_ = "C";
    Variable saved_[3];
    int count_ = 0;
};
