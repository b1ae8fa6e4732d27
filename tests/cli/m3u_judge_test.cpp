// An M3U list converted to M3U keeps every channel as an M3U parser that is
// not ours reads it (tests/judge): names, addresses, groups, attributes,
// request headers and the lines attached to each entry, in order, and the
// header's attributes. Our own reading cannot judge this: a fault in it would
// be on both sides of the comparison.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// The judge's status when its parser is not installed.
constexpr int kJudgeMissing = 77;

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not start or a signal ended it
    int startError = 0;
    std::string out;
    std::string err;
};

// Runs `args` (the program looked up on PATH) in a UTF-8 locale, its output
// kept in `dir`.
Outcome RunIn(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string out = dir / ".stdout";
    const std::string err = dir / ".stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> env{"LC_ALL=C.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Outcome run;
    pid_t pid = 0;
    run.startError = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (run.startError != 0) {
        return run;
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Fixture {
    const char* file;
    std::size_t channels;  // as the judge reads the fixture, so a judge that reads nothing fails
};

// Each fixture gathers the forms real lists take that one way of writing M3U
// back could lose.
const Fixture kFixtures[] = {
    // header attributes, durations other than -1, attributes in any order,
    // quoted and not, commas and quotes in values and names, Chinese names,
    // addresses of several schemes
    {"attributes.m3u", 5},
    // UTF-8 mark, CR LF, #EXTGRP, #EXTVLCOPT, #KODIPROP and #EXTHTTP lines of
    // entries, |User-Agent= on an address, comments and a blank line between
    // entries
    {"directives_crlf_bom.m3u", 3},
    // no header, LF and CR LF mixed, no line end at the end
    {"no_header_mixed_eol.m3u", 3},
};

class M3uJudgeTest : public ::testing::Test {
  protected:
    // The judge's lines for `list`; sets skipped_ when the judge cannot run.
    std::vector<std::string> Judge(const std::string& list) {
        const Outcome run = RunIn(dir_, {"node", PLC_M3U_JUDGE, list});
        if (run.startError != 0) {
            skipped_ = std::string("node cannot be started (") + std::strerror(run.startError) +
                       "); scripts/install-deps.sh installs Node.js and the judge";
            return {};
        }
        if (run.status == kJudgeMissing) {
            skipped_ = run.err;
            return {};
        }
        EXPECT_EQ(run.status, 0) << "the judge could not read " << list << ":\n" << run.err;
        return Lines(run.out);
    }

    // Converts `source` and compares the judge's readings of both lists.
    void ExpectSameChannels(const std::string& source, const std::vector<std::string>& want) {
        const std::string result = dir_ / "result.m3u";
        std::filesystem::remove(result);
        const Outcome conversion =
            RunIn(dir_, {PLAYLIST_CONVERT, "--extended", "--to", "m3u", "-o", result, source});
        ASSERT_EQ(conversion.startError, 0) << std::strerror(conversion.startError);
        ASSERT_EQ(conversion.status, 0)
            << "playlist-convert --extended --to m3u wrote no M3U result from an M3U list:\n"
            << conversion.err;

        const std::vector<std::string> got = Judge(result);
        ASSERT_TRUE(skipped_.empty()) << skipped_;
        ASSERT_FALSE(got.empty()) << "the result:\n" << ReadAll(result);
        EXPECT_EQ(got[0], want[0]) << "the header's attributes";
        for (std::size_t i = 1; i < want.size() && i < got.size(); ++i) {
            EXPECT_EQ(got[i], want[i]) << "channel " << i;
        }
        EXPECT_EQ(got.size(), want.size()) << "channels, the header's line included; the result:\n"
                                           << ReadAll(result);
    }

    TempDir dir_;
    std::string skipped_;
};

TEST_F(M3uJudgeTest, ConvertingM3uToM3uKeepsEveryChannel) {
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        const std::string source = std::string(PLC_FIXTURES) + "/" + fixture.file;
        const std::vector<std::string> want = Judge(source);
        if (!skipped_.empty()) {
            GTEST_SKIP() << skipped_;
        }
        EXPECT_EQ(want.size(), 1 + fixture.channels) << "the judge's reading of " << source;
        if (want.size() == 1 + fixture.channels) {
            ExpectSameChannels(source, want);
        }
    }
}

// Merging lists keeps every channel of each, in order, as the judge reads
// them; the header joins their EPG addresses.
TEST_F(M3uJudgeTest, MergingM3uListsKeepsEveryChannelOfEach) {
    std::vector<std::string> args = {PLAYLIST_CONVERT,   "--extended", "--to", "m3u", "-o",
                                     dir_ / "merged.m3u"};
    std::vector<std::string> want;
    for (const Fixture& fixture : kFixtures) {
        const std::string source = std::string(PLC_FIXTURES) + "/" + fixture.file;
        args.push_back(source);
        const std::vector<std::string> channels = Judge(source);
        if (!skipped_.empty()) {
            GTEST_SKIP() << skipped_;
        }
        ASSERT_EQ(channels.size(), 1 + fixture.channels) << source;
        want.insert(want.end(), channels.begin() + 1, channels.end());
    }
    const Outcome merge = RunIn(dir_, args);
    ASSERT_EQ(merge.status, 0) << merge.err;
    const std::vector<std::string> got = Judge(dir_ / "merged.m3u");
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got[0].find("http://epg.example.net/a.xml.gz"), std::string::npos) << got[0];
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), want);
}

}  // namespace
