// The program as a script runs it: arguments, files, standard streams and
// exit statuses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PlaylistConvertTest : public ::testing::Test {
  protected:
    // Runs the program in the test's folder with `input` on standard input,
    // in a UTF-8 locale.
    Outcome Convert(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string in = dir_ / ".stdin";
        const std::string out = dir_ / ".stdout";
        const std::string err = dir_ / ".stderr";
        WriteFile(in, input);
        std::vector<char*> argv;
        std::string program = PLAYLIST_CONVERT;
        argv.push_back(program.data());
        std::vector<std::string> copies(args);
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fds[] = {::open(in.c_str(), O_RDONLY),
                               ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                               ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
            for (int i = 0; i < 3; ++i) {
                ::dup2(fds[i], i);
            }
            if (::chdir(dir_.path().c_str()) != 0) {
                ::_exit(127);
            }
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        Outcome run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    std::string Path(const std::string& name) const { return dir_ / name; }
    void Put(const std::string& name, const std::string& bytes) { WriteFile(Path(name), bytes); }
    std::string Get(const std::string& name) const { return ReadFile(Path(name)); }

    TempDir dir_;
};

const std::string kMark = "\xEF\xBB\xBF";
const std::string kM3u = "#EXTM3U\r\n#EXTINF:-1,央视一套\r\nhttp://a/1\r\n#EXTINF:-1,B,2\r\nb\r\n";
const std::string kDpl =
    "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*央视一套\r\n1*played*0\r\n"
    "2*file*b\r\n2*title*B,2\r\n2*played*0\r\n";
const std::string kTxt = "央视一套,http://a/1\r\nB,2,b\r\n";

TEST_F(PlaylistConvertTest, ConvertsFilesToEachTarget) {
    Put("list.m3u", kM3u);
    Put("list.dpl", kMark + kDpl);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--to", "dpl", "list.m3u"}, kMark + kDpl},
        {{"--to", "txt", "list.m3u"}, kMark + kTxt},
        {{"-t", "m3u", "list.dpl"}, kMark + kM3u},
        {{"--to=txt", "list.dpl"}, kMark + kTxt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(PlaylistConvertTest, ReadsStandardInputAndWritesAnOutputFile) {
    EXPECT_EQ(Convert({"--to", "dpl"}, kM3u).out, kMark + kDpl);
    EXPECT_EQ(Convert({"--to", "dpl", "-"}, kM3u).out, kMark + kDpl);

    Put("out.dpl", "old");
    const Outcome run = Convert({"--to", "dpl", "-o", "out.dpl"}, kM3u);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Get("out.dpl"), kMark + kDpl);
}

TEST_F(PlaylistConvertTest, SameFormatWritesNothingAndSaysSo) {
    Put("out.m3u", "old");
    const Outcome run = Convert({"--to", "m3u", "-o", "out.m3u"}, kM3u);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("不需要转换！"), std::string::npos) << run.err;
    EXPECT_EQ(Get("out.m3u"), "old");
    EXPECT_EQ(Convert({"--to", "dpl"}, kDpl).status, 3);
}

TEST_F(PlaylistConvertTest, FailureWritesThePartialResultOnlyToStandardOutput) {
    const std::string source = kM3u + "#EXTINF:-1,Late\r\n";
    const Outcome toStdout = Convert({"--to", "txt"}, source);
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.out, kMark + kTxt);
    EXPECT_NE(toStdout.err.find("List index out of bounds (6)"), std::string::npos);

    Put("out.txt", "old");
    const Outcome toFile = Convert({"--to", "txt", "-o", "out.txt"}, source);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(Get("out.txt"), "old");

    EXPECT_NE(Convert({"--to", "m3u"}, "").err.find("List index out of bounds (0)"),
              std::string::npos);
}

TEST_F(PlaylistConvertTest, SeveralInputsGoBesideThemOrIntoAFolder) {
    Put("a.m3u", kM3u);
    Put("b.m3u", kM3u);
    Put("c.dpl", kDpl);
    Put("b.dpl", "old");

    Outcome run = Convert({"--to", "dpl", "a.m3u", "b.m3u", "c.dpl", "missing.m3u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("a.dpl"), kMark + kDpl);
    EXPECT_EQ(Get("b.dpl"), "old");
    EXPECT_EQ(Get("c.dpl"), kDpl);
    EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("playlist-convert: missing.m3u: No such file or directory\n"),
              std::string::npos)
        << run.err;

    run = Convert({"--to", "dpl", "--force", "b.m3u", "c.dpl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("b.dpl"), kMark + kDpl);

    ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
    run = Convert({"--to", "txt", "--output-dir", "out", "a.m3u"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("out/a.txt"), kMark + kTxt);

    EXPECT_EQ(Convert({"--to", "dpl", "c.dpl", "c.dpl"}).status, 3);

    // A DPL list named .m3u would be converted onto itself.
    Put("d.m3u", kDpl);
    run = Convert({"--to", "m3u", "--force", "d.m3u", "a.m3u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("d.m3u"), kDpl);
    EXPECT_NE(run.err.find("input itself"), std::string::npos) << run.err;
}

TEST_F(PlaylistConvertTest, EncodingsByMarkOrByName) {
    // GB18030 for 央视一套.
    const std::string gb = "\xD1\xEB\xCA\xD3\xD2\xBB\xCC\xD7";
    const std::string gbM3u = "#EXTM3U\n#EXTINF:-1," + gb + "\nx\n";
    EXPECT_EQ(Convert({"--to", "txt", "--input-encoding", "GB18030"}, gbM3u).out,
              kMark + "央视一套,x\r\n");
    EXPECT_EQ(Convert({"--to", "txt", "--output-encoding", "GB18030"}, kM3u).out,
              gb + ",http://a/1\r\nB,2,b\r\n");
    EXPECT_EQ(
        Convert({"--to", "txt", "--output-encoding", "UTF-16BE"}, "#EXTM3U\n#EXTINF:-1,A\nb").out,
        std::string("\xFE\xFF\0A\0,\0b\0\r\0\n", 12));
    // A mark wins over the name.
    EXPECT_EQ(Convert({"--to", "txt", "--input-encoding", "GB18030"}, kMark + kM3u).out,
              kMark + kTxt);

    const Outcome invalid = Convert({"--to", "txt"}, kMark + "#EXTM3U\n#EXTINF:-1,\xFF\nx\n");
    EXPECT_EQ(invalid.status, 1);
    EXPECT_NE(invalid.err.find(
                  "No mapping for the Unicode character exists in the target multi-byte code page"),
              std::string::npos);
    // Without a mark, bytes that do not decode are replaced.
    EXPECT_EQ(Convert({"--to", "txt"}, "#EXTM3U\n#EXTINF:-1,\xFF\nx\n").out,
              kMark + "\xEF\xBF\xBD,x\r\n");
}

TEST_F(PlaylistConvertTest, SaysWhatAnEmptyResultMeans) {
    Outcome run = Convert({"--to", "dpl"}, "#EXTM3U\n#EXTINF:0,A\na\n#extinf:-1,B\nb\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("2 #EXTINF"), std::string::npos) << run.err;
    run = Convert({"--to", "dpl"}, kTxt);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("neither"), std::string::npos) << run.err;
}

TEST_F(PlaylistConvertTest, ExtendedReadsRealWorldListsAndSaysWhatItLeftOut) {
    const std::string m3u =
        "#EXTM3U x-tvg-url=\"http://epg/e.xml\"\n"
        "#EXTINF:-1 tvg-id=\"1\" group-title=\"央视, 高清\",央视一套\n"
        "#EXTVLCOPT:http-user-agent=Mozilla\n"
        "http://a/1\n"
        "http://backup/1\n"
        "#EXTINF:-1 tvg-name=\"B,2\",\n"
        "b\n"
        "#EXTINF:-1,Late\n";
    Outcome run = Convert({"--to", "txt", "--extended"}, m3u);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark + kTxt);
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: left out 1 entry without an address, 1 extra "
              "address line\n");
    // Without it, the same list reads by the exact rules.
    EXPECT_EQ(Convert({"--to", "txt"}, m3u).out, "");

    const std::string txt = "央视,#genre#\n央视一套,http://a/1\nB,2, rtmp://b\nnot a channel\n";
    run = Convert({"-x", "--to", "dpl"}, txt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark +
                           "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*央视一套\r\n1*played*0\r\n"
                           "2*file*rtmp://b\r\n2*title*B,2\r\n2*played*0\r\n");
    EXPECT_EQ(run.err, "playlist-convert: standard input: left out 1 line not readable\n");
    EXPECT_EQ(Convert({"-x", "--to", "txt"}, txt).status, 3);
    run = Convert({"-x", "--to", "m3u"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no channels read"), std::string::npos) << run.err;
}

TEST_F(PlaylistConvertTest, UsageAndFileErrors) {
    Put("list.m3u", kM3u);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"list.m3u"}, 2, "--to is required"},
        {{"--to", "xls", "list.m3u"}, 2, "unknown target format"},
        {{"--to", "txt", "--bogus", "list.m3u"}, 2, "unrecognized option"},
        {{"--to", "txt", "-o", "x", "list.m3u", "list.m3u"}, 2, "--output takes one input"},
        {{"--to", "txt", "--input-encoding", "nope", "-o", "new.txt", "list.m3u"},
         2,
         "Unknown code page \"nope\""},
        {{"--to", "txt", "--output-encoding", "nope", "list.m3u"}, 2, "Unknown code page"},
        {{"--to", "txt", "-o", "list.m3u/x.txt", "list.m3u"},
         1,
         "playlist-convert: list.m3u/x.txt: Not a directory\n"},
        {{"--to", "txt", "."}, 1, "playlist-convert: .: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::ifstream(Path("new.txt")).good());
}

TEST_F(PlaylistConvertTest, HelpAndVersion) {
    Outcome run = Convert({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
    run = Convert({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("playlist-convert ") + PLC_VERSION + "\n");
}

}  // namespace
