// The program as a script runs it: arguments, files, standard streams and
// exit statuses.
#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/FileBytes.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedLocale.h"
#include "support/TempDir.h"

namespace {

// Runs the converter binary in a child process, then compares its exit status or ending signal,
// its output bytes and the files it leaves with what is expected. The fixture's Start writes the
// input, forks, sets up descriptors, limits and locale, and executes the program; Finish waits for
// it and collects an Outcome; Convert does one after the other. The runs of a test share one
// folder, with the same hidden files for the standard streams, so a run's Outcome has to be
// collected before the next Start. Tests that feed or drain the program while it runs call Start
// and Finish themselves, and close their own pipe ends in between so that the end of the input can
// be seen.
struct Outcome {
    int status = -1;  // the exit status, -1 when a signal ended the program
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

// UTF-8 text in `charmap`, as a program in that locale writes it.
std::string InCharmap(const std::string& utf8, const std::string& charmap) {
    struct Converter {
        iconv_t handle;
        ~Converter() { ::iconv_close(handle); }
    } converter{::iconv_open(charmap.c_str(), "UTF-8")};
    if (converter.handle == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no converter to " + charmap);
    }
    std::string in = utf8;
    // Four output bytes for each input byte leave ample room, since iconv is called once and has
    // no loop to grow the buffer. It counts `room` down as it writes, so the size less `room` is
    // the length written: 央 is 3 bytes in UTF-8 and 2 in GBK, so the buffer has 12, `room` ends at
    // 10 and 2 bytes are kept.
    std::string out(4 * in.size(), '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    // iconv reports failure as -1 cast to its unsigned return type, so a plain test for a negative
    // value would miss it.
    if (::iconv(converter.handle, &from, &left, &to, &room) == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("cannot convert to " + charmap);
    }
    out.resize(out.size() - room);
    return out;
}

// Names in a folder, the dot files the runs use left out.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        // Start keeps .stdin, .stdout and .stderr in the test's folder; they would otherwise turn
        // up in each listing of it.
        if (name[0] != '.') {
            names.push_back(name);
        }
    }
    // A directory is read in no promised order, so expected lists are written sorted and compared
    // with this.
    std::sort(names.begin(), names.end());
    return names;
}

// A pipe whose ends the program does not inherit except as it is told.
struct Pipe {
    Pipe() {
        int fds[2];
        // Close-on-exec keeps the original descriptors out of the program, while the copies that
        // dup2 makes in Start lack the flag and survive. A child that is forked and runs no other
        // program, as in CopyInto, still holds both ends.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        read = fds[0];
        write = fds[1];
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) {
            ::close(read);
            // Marks the end as closed, so that a second call or the destructor does not close a
            // number that the system may have given to another file by then.
            read = -1;
        }
    }
    void CloseWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
    int read;
    int write;
};

// Writes all of `bytes` into `fd`.
bool WriteFd(int fd, std::string_view bytes) {
    // A write to a pipe can take fewer bytes than it was given, so the rest is offered again until
    // nothing is left. Empty input succeeds without a write; an error or a write of nothing ends
    // the loop with false, after part of the bytes may have gone out.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// How the program is started, when not as a script in a UTF-8 locale with
// files for its standard streams.
struct Launch {
    // Differs from -1, which stands for the usual file, so that a run can be started with no
    // descriptor at all in that place.
    static constexpr int kClosed = -2;
    // Start tests this one with >= 0, so every negative value, kClosed included, means the file
    // with the input text.
    int in = -1;                     // a descriptor for standard input, in place of the text given
    int out = -1;                    // a descriptor for standard output, or kClosed
    // When this is set, .stderr is not opened for the run, so the Outcome's `err` does not hold
    // what the program said; read the descriptor's own file instead.
    int err = -1;                    // a descriptor for standard error
    std::string locale = "C.UTF-8";  // empty: the test's own environment
    // Start sets this as the soft limit and asks for an unlimited hard limit. An unprivileged
    // process cannot raise its hard limit, so where the tests themselves run under a lower one the
    // child ends with 127 before the program starts.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t memoryLimit = RLIM_INFINITY;  // address space, as ulimit -v sets it
};

// GoogleTest builds a new fixture object for each test, so files made by one test are not there
// for the next. The program runs with `dir_` as its working directory and takes bare names such as
// "list.m3u"; the test process does not change directory and has to go through Path, Put and Get.
class PlaylistConvertTest : public ::testing::Test {
  protected:
    // Starts the program in the test's folder with `input` on standard input.
    pid_t Start(const std::vector<std::string>& args, const std::string& input = "",
                const Launch& launch = {}) {
        const std::string in = dir_ / ".stdin";
        const std::string out = dir_ / ".stdout";
        const std::string err = dir_ / ".stderr";
        // Standard input comes from a file by default, so an input of any size is complete before
        // the fork, and no one has to feed the program while it runs.
        WriteAll(in, input);
        // The child opens this file without O_CREAT, so it has to exist. Emptying it here also
        // means that a run whose standard output goes elsewhere yields an empty `out`, not the
        // text of the run before.
        WriteAll(out, "");
        std::vector<char*> argv;
        std::string program = PLAYLIST_CONVERT;
        argv.push_back(program.data());
        // execv takes pointers to writable characters, which the const arguments cannot give. The
        // vector must not change after its pointers are stored in `argv`, because growing it would
        // move the strings.
        std::vector<std::string> copies(args);
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        // From here to execv the child is a copy of the test process. It leaves through _exit on
        // every failure, since exit would run the test program's own exit handlers and flush its
        // buffered output a second time.
        if (pid == 0) {
            // The position in the array is the descriptor number that the program will see: 0, 1
            // and 2. A descriptor from the launch is used as it is; otherwise the hidden file is
            // opened.
            const int fds[] = {
                launch.in >= 0 ? launch.in : ::open(in.c_str(), O_RDONLY),
                launch.out != -1 ? launch.out : ::open(out.c_str(), O_WRONLY | O_TRUNC),
                launch.err != -1 ? launch.err
                                 : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
            for (int i = 0; i < 3; ++i) {
                // With kClosed the program begins without this descriptor, so its writes there
                // fail with "Bad file descriptor".
                if (fds[i] == Launch::kClosed) {
                    ::close(i);
                } else if (fds[i] != i) {
                    ::dup2(fds[i], i);
                }
            }
            // The limits are set in the child alone, so the test process keeps its own and can
            // still write large lists.
            const rlimit limit{launch.fileSizeLimit, RLIM_INFINITY};
            const rlimit memory{launch.memoryLimit, RLIM_INFINITY};
            // 127 is also what a shell gives for a command it cannot run, and no test expects it,
            // so a failed setup is not taken for a result of the program.
            if (::chdir(dir_.path().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
                ::setrlimit(RLIMIT_AS, &memory) != 0) {
                ::_exit(127);
            }
            // LC_ALL outranks the other locale variables, so setting it is enough whatever the
            // test was started with. An empty name leaves the inherited environment alone, which
            // the tests with a ScopedLocale rely on.
            if (!launch.locale.empty()) {
                ::setenv("LC_ALL", launch.locale.c_str(), 1);
                // It would choose the messages' language over the locale's.
                ::unsetenv("LANGUAGE");
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Blocks until the program ends, so a test that feeds it through a pipe has to close its write
    // end first, or the program waits for more input and this waits for the program. Call it once
    // for each Start, before the next one overwrites the hidden files.
    Outcome Finish(pid_t pid) {
        int raw = 0;
        // A signal that reaches the test process can cut the wait short with EINTR; without
        // another try `raw` would stay 0 and read as a successful exit.
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        Outcome run;
        // Just one of the two fields tells the ending: a normal exit leaves `signal` at 0, and
        // death by a signal leaves `status` at -1. A test for status 1 therefore cannot pass on a
        // crash.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        run.out = ReadAll(dir_ / ".stdout");
        run.err = ReadAll(dir_ / ".stderr");
        return run;
    }

    Outcome Convert(const std::vector<std::string>& args, const std::string& input = "",
                    const Launch& launch = {}) {
        return Finish(Start(args, input, launch));
    }

    // For use in the test process, and in arguments where the full name is part of what is
    // checked.
    std::string Path(const std::string& name) const { return dir_ / name; }
    // A fresh folder "out" holding "list.dpl" with "old" in it, hard-linked
    // as "link.dpl" when asked; returns the folder's names.
    std::vector<std::string> OldOutput(bool linked) {
        std::filesystem::remove_all(Path("out"));
        std::filesystem::create_directory(Path("out"));
        Put("out/list.dpl", "old");
        if (!linked) {
            return {"list.dpl"};
        }
        std::filesystem::create_hard_link(Path("out/list.dpl"), Path("out/link.dpl"));
        // In the order that Listing gives, link before list, so that a test can compare the two
        // directly.
        return {"link.dpl", "list.dpl"};
    }
    void Put(const std::string& name, const std::string& bytes) { WriteAll(Path(name), bytes); }
    std::string Get(const std::string& name) const { return ReadAll(Path(name)); }

    TempDir dir_;
};

// The UTF-8 byte-order mark. The texts below are kept without it, and tests put it in front where
// the program is expected to write or read it.
const std::string kMark = "\xEF\xBB\xBF";
// This and the two texts below are one list in three forms, so each can serve as the input or as
// the expected result of another. The second name holds a comma, which catches a reader that
// splits at the wrong one: in TXT, "B,2,b" has to come back as the name "B,2" and the address "b".
const std::string kM3u = "#EXTM3U\r\n#EXTINF:-1,央视一套\r\nhttp://a/1\r\n#EXTINF:-1,B,2\r\nb\r\n";
const std::string kDpl =
    "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*央视一套\r\n1*played*0\r\n"
    "2*file*b\r\n2*title*B,2\r\n2*played*0\r\n";
const std::string kTxt = "央视一套,http://a/1\r\nB,2,b\r\n";

// An M3U list of megabytes: its result is written out well before the list
// is read to the end.
std::string LargeM3u(int entries) {
    std::string list = "#EXTM3U\r\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        // An entry takes 52 bytes plus its number twice, so 62 bytes at five digits: 20000 entries
        // give about 1.2 MB, 60000 about 3.7 MB and 100000 about 6.2 MB, each far more than a pipe
        // usually holds.
        list += "#EXTINF:-1,Channel " + n + "\r\nhttp://live.example.net/" + n + ".m3u8\r\n";
    }
    return list;
}

// Copies a file into `fd` from a process of its own, as `cat FILE |` does.
pid_t CopyInto(const std::string& path, int fd) {
    // A separate process is needed because a pipe holds little: a test that wrote the whole file
    // itself before going on would block as soon as the pipe was full.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(path.c_str(), O_RDONLY);
        char buffer[1 << 16];
        ssize_t n;
        // Status 0 means that the file was read to its end and written in full; a failed read or
        // write gives 1.
        while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
            if (!WriteFd(fd, std::string_view(buffer, static_cast<std::size_t>(n)))) {
                ::_exit(1);
            }
        }
        ::_exit(n == 0 ? 0 : 1);
    }
    // The caller has to reap this process with waitpid and close its own write end, or the reader
    // never sees the end of the data.
    return pid;
}

TEST_F(PlaylistConvertTest, ConvertsFilesToEachTarget) {
    Put("list.m3u", kM3u);
    Put("list.dpl", kMark + kDpl);
    // Covers the long, the short and the joined spelling of the option. One input has a mark and
    // the other has none, yet every result begins with one.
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
        // A conversion that loses nothing is silent, so any notice that slips in fails the test.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(PlaylistConvertTest, ReadsStandardInputAndWritesAnOutputFile) {
    // No operand and a lone "-" both mean standard input.
    EXPECT_EQ(Convert({"--to", "dpl"}, kM3u).out, kMark + kDpl);
    EXPECT_EQ(Convert({"--to", "dpl", "-"}, kM3u).out, kMark + kDpl);

    Put("out.dpl", "old");
    const Outcome run = Convert({"--to", "dpl", "-o", "out.dpl"}, kM3u);
    EXPECT_EQ(run.status, 0);
    // With an output file named, the result goes there and standard output stays empty.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Get("out.dpl"), kMark + kDpl);
}

TEST_F(PlaylistConvertTest, SameFormatWritesNothingAndSaysSo) {
    Put("out.m3u", "old");
    const Outcome run = Convert({"--to", "m3u", "-o", "out.m3u"}, kM3u);
    // Status 3 is kept for "already in that form", so a script can tell it from success with 0 and
    // from failure with 1.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("不需要转换！"), std::string::npos) << run.err;
    EXPECT_EQ(Get("out.m3u"), "old");
    // Standard input has no name, so the form is recognised by the content.
    EXPECT_EQ(Convert({"--to", "dpl"}, kDpl).status, 3);
}

TEST_F(PlaylistConvertTest, FailureWritesThePartialResultOnlyToStandardOutput) {
    const std::string source = kM3u + "#EXTINF:-1,Late\r\n";
    const Outcome toStdout = Convert({"--to", "txt"}, source);
    EXPECT_EQ(toStdout.status, 1);
    // The two channels before the broken entry are still delivered, so a reader of a stream has to
    // look at the status to know that the result is incomplete.
    EXPECT_EQ(toStdout.out, kMark + kTxt);
    EXPECT_NE(toStdout.err.find("List index out of bounds (6)"), std::string::npos);

    Put("out.txt", "old");
    const Outcome toFile = Convert({"--to", "txt", "-o", "out.txt"}, source);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(Get("out.txt"), "old");
}

TEST_F(PlaylistConvertTest, SeveralInputsGoBesideThemOrIntoAFolder) {
    Put("a.m3u", kM3u);
    Put("b.m3u", kM3u);
    Put("c.dpl", kDpl);
    Put("b.dpl", "old");

    // With several inputs each result takes its input's name with the target's extension. Here
    // a.dpl is written, b.dpl is refused because it exists, and c.dpl is in the target form
    // already. The refusal decides the status: 1, although another input succeeded and one needed
    // no conversion.
    Outcome run = Convert({"--to", "dpl", "a.m3u", "b.m3u", "c.dpl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("a.dpl"), kMark + kDpl);
    EXPECT_EQ(Get("b.dpl"), "old");
    EXPECT_EQ(Get("c.dpl"), kDpl);
    EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;

    // An input that cannot be read stops the run before anything is written.
    std::filesystem::remove(Path("a.dpl"));
    run = Convert({"--to", "dpl", "--force", "a.m3u", "missing.m3u", "b.m3u", "."});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "playlist-convert: missing.m3u: No such file or directory\n"
              "playlist-convert: .: Is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(Path("a.dpl")));
    EXPECT_EQ(Get("b.dpl"), "old");

    // An input that needs no conversion does not spoil a run in which another one succeeded: the
    // status is 0. Status 3 comes when there was nothing to convert in the whole run, as with
    // c.dpl given twice further down.
    run = Convert({"--to", "dpl", "--force", "b.m3u", "c.dpl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("b.dpl"), kMark + kDpl);

    ASSERT_EQ(::mkdir(Path("out").c_str(), 0755), 0);
    // A single input also gets a name made from its own when a folder is given: a.m3u becomes
    // out/a.txt.
    run = Convert({"--to", "txt", "--output-dir", "out", "a.m3u"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("out/a.txt"), kMark + kTxt);

    EXPECT_EQ(Convert({"--to", "dpl", "c.dpl", "c.dpl"}).status, 3);

    // A DPL list named .m3u would be converted onto itself.
    Put("d.m3u", kDpl);
    // The result's name comes from the input's name and the source form from its content, so both
    // are d.m3u here. --force does not lift this refusal.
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
    // A GB18030 result has no mark in front, unlike the Unicode ones.
    EXPECT_EQ(Convert({"--to", "txt", "--output-encoding", "GB18030"}, kM3u).out,
              gb + ",http://a/1\r\nB,2,b\r\n");
    // The length is given because the text holds zero bytes, at which a plain literal would end: 2
    // bytes of mark and 5 characters of 2 bytes each make 12.
    EXPECT_EQ(
        Convert({"--to", "txt", "--output-encoding", "UTF-16BE"}, "#EXTM3U\n#EXTINF:-1,A\nb").out,
        std::string("\xFE\xFF\0A\0,\0b\0\r\0\n", 12));
    // A mark wins over the name.
    EXPECT_EQ(Convert({"--to", "txt", "--input-encoding", "GB18030"}, kMark + kM3u).out,
              kMark + kTxt);

    // With a mark the encoding is certain, so a bad byte is an error and not something to replace.
    const Outcome invalid = Convert({"--to", "txt"}, kMark + "#EXTM3U\n#EXTINF:-1,\xFF\nx\n");
    EXPECT_EQ(invalid.status, 1);
    EXPECT_NE(invalid.err.find(
                  "No mapping for the Unicode character exists in the target multi-byte code page"),
              std::string::npos);
    // Without a mark, bytes that do not decode are replaced.
    EXPECT_EQ(Convert({"--to", "txt"}, "#EXTM3U\n#EXTINF:-1,\xFF\nx\n").out,
              kMark + "\xEF\xBF\xBD,x\r\n");
}

// A GBK list without a mark, in a UTF-8 locale: bytes that do not decode are
// counted with the encoding used; the extended reading reads it as GB18030
// unless an encoding is named, from a file or a pipe alike.
TEST_F(PlaylistConvertTest, SaysWhatDecodingReplacedAndReadsGbkListsWhenExtended) {
    // 湖南卫视 and 体育 in GBK.
    const std::string gbk =
        "#EXTM3U\n#EXTINF:-1,\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3\nhttp://a/1\n"
        "#EXTINF:-1,\xCC\xE5\xD3\xFD\nhttp://a/2\n";
    Put("gbk.m3u", gbk);
    const std::string read = kMark + "湖南卫视,http://a/1\r\n体育,http://a/2\r\n";
    // The 12 is made of 8 bytes for the first name, four characters of two bytes, and 4 for the
    // second; in UTF-8 none of them is part of a valid sequence. The rest of the list is ASCII and
    // is not counted.
    const std::string replaced =
        "playlist-convert: gbk.m3u: 12 bytes not valid in UTF-8 replaced "
        "by U+FFFD; name the list's encoding with --input-encoding\n";
    const std::string guessed =
        "playlist-convert: gbk.m3u: not UTF-8, read as GB18030 (--input-encoding names another "
        "encoding)\n";
    // The guess needs both conditions: the extended reading and no encoding named. Naming UTF-8
    // brings the replacement back, naming GBK reads the list without a notice, and a list that is
    // valid UTF-8 is not guessed at.
    const struct {
        std::vector<std::string> args;
        std::string out;  // empty: not checked
        std::string err;
    } cases[] = {
        {{"gbk.m3u"}, "", replaced},
        {{"-x", "gbk.m3u"}, read, guessed},
        {{"-x", "--input-encoding", "UTF-8", "gbk.m3u"}, "", replaced},
        {{"-x", "--input-encoding", "GBK", "gbk.m3u"}, read, ""},
        {{"-x", "list.m3u"}, kMark + kTxt, ""},
    };
    Put("list.m3u", kM3u);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--to", "txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = Convert(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
    }

    // cat gbk.m3u | playlist-convert -x --to txt
    Pipe pipe;
    const pid_t cat = CopyInto(Path("gbk.m3u"), pipe.write);
    const pid_t convert = Start({"-x", "--to", "txt"}, "", {.in = pipe.read});
    // The program and the copying process have their own copies by now. If this process kept its
    // write end, the program would wait for more input after the copy had finished, and Finish
    // would not return.
    pipe.CloseRead();
    pipe.CloseWrite();
    const Outcome run = Finish(convert);
    ::waitpid(cat, nullptr, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, read);
    // The notice calls the source "standard input" where a file would be named; the rest of the
    // text is the same, so the guess works without going back in the source.
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: not UTF-8, read as GB18030 (--input-encoding "
              "names another encoding)\n");
}

TEST_F(PlaylistConvertTest, SaysWhatAnEmptyResultMeans) {
    // The exact reading takes neither a duration of 0 nor a tag in lower case, so just the header
    // comes out. The status is still 0; the notice counts both lines, whatever their case, to
    // explain why the result is empty.
    const Outcome run = Convert({"--to", "dpl"}, "#EXTM3U\n#EXTINF:0,A\na\n#extinf:-1,B\nb\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark + "DAUMPLAYLIST\r\n");
    EXPECT_NE(run.err.find("2 #EXTINF"), std::string::npos) << run.err;
}

// Gives each character a zero high byte, which is right for ASCII alone. No mark is added, since
// its absence is what the tests are about.
std::string Utf16Le(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The same with the zero byte first, so the two differ just in byte order and the program has to
// tell them apart by where the zeros stand.
std::string Utf16Be(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) {
        bytes += '\0';
        bytes += c;
    }
    return bytes;
}

// An input that holds no list fails with one line saying why, and neither a
// file nor standard output gets anything.
TEST_F(PlaylistConvertTest, AnInputThatIsNoListKeepsTheOutputAndSaysWhy) {
    const std::string m3u = "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string why;
    } cases[] = {
        {"a word",
         {},
         "hello\n",
         "the first line is neither an M3U nor a DPL header; a TXT list needs --extended"},
        {"a TXT list",
         {},
         kTxt,
         "the first line is neither an M3U nor a DPL header; a TXT list needs --extended"},
        {"UTF-16 LE",
         {},
         Utf16Le(m3u),
         "looks like UTF-16 LE without a byte-order mark; use --input-encoding UTF-16LE"},
        {"UTF-16 BE",
         {"-x"},
         Utf16Be(m3u),
         "looks like UTF-16 BE without a byte-order mark; use --input-encoding UTF-16BE"},
        {"nothing", {}, "", "the input is empty"},
        {"nothing, extended", {"-x"}, kMark, "the input is empty"},
        {"zeros",
         {"-x"},
         std::string(100000, '\0'),
         "line 1 holds a NUL byte, which ends the text there; no list before it"},
        {"binary",
         {"-x"},
         "\x89PNG\r\n\x1A\n" + std::string(3, '\0') + "\rIHDR",
         "line 3 holds a NUL byte, which ends the text there; no list before it"},
        {"blank lines", {"-x"}, std::string(1000000, '\n'), "the input holds only blank lines"},
        {"no channel",
         {"-x"},
         "hello\n#EXTINF:-1,A\n",
         "holds no channel (line 1 is the first not read as one), and its first line is no M3U "
         "or DPL header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("in", c.input);
        // Written again for each case, so one that damaged the file could not hide behind the
        // next.
        Put("out.m3u", "PRECIOUS\n");
        std::vector<std::string> args = {"--to", "m3u", "-o", "out.m3u", "in"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = Convert(args);
        EXPECT_EQ(run.status, 1);
        // Comparing the whole text, not searching in it, is what proves that there is a single
        // line and no further notice.
        EXPECT_EQ(run.err, "playlist-convert: in: " + c.why + "\n");
        EXPECT_EQ(Get("out.m3u"), "PRECIOUS\n");

        // The same input again without an operand or an output file, so it arrives on standard
        // input and any partial result would show on standard output.
        args.assign({"--to", "m3u"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        run = Convert(args, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
    }

    // A header alone is an empty list.
    Put("out.txt", "old");
    Outcome run = Convert({"--to", "txt", "-o", "out.txt"}, "DAUMPLAYLIST\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // TXT has no header line, so an empty list gives a file of no bytes, without even the mark,
    // and it replaces the old content.
    EXPECT_EQ(Get("out.txt"), "");
    // The extended reading finds the header after a blank line and behind a leading space.
    run = Convert({"--to", "dpl", "-x"}, "\n #EXTM3U\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kMark + "DAUMPLAYLIST\r\n");

    // Named, UTF-16 without a mark reads.
    run = Convert({"--to", "txt", "--input-encoding", "UTF-16LE"}, Utf16Le(m3u));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kMark + "A,http://a/1\r\n");
}

// -f names the source's kind; it once was --force, which made "-f m3u" a
// batch that replaced in.dpl.
TEST_F(PlaylistConvertTest, FromNamesTheSourcesKind) {
    Put("in.m3u", kM3u);
    Put("in.dpl", "old");
    Outcome run = Convert({"-f", "m3u", "-t", "dpl", "in.m3u"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kMark + kDpl);
    // A single input without -o goes to standard output, so the file with the matching name has to
    // stay as it was.
    EXPECT_EQ(Get("in.dpl"), "old");

    // Outside the extended reading the option is a check of the first line: a source of another
    // kind is refused before the output is touched.
    const struct {
        std::vector<std::string> args;
        std::string why;
    } refused[] = {
        {{"--from", "dpl"}, "--from dpl, but the first line is not a DPL header"},
        {{"--from=txt"}, "--from txt, but the first line is an M3U header"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        Put("out.txt", "old");
        std::vector<std::string> args = {"--to", "txt", "-o", "out.txt", "in.m3u"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run = Convert(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "playlist-convert: in.m3u: " + c.why + "\n");
        EXPECT_EQ(Get("out.txt"), "old");
    }

    // Extended, it chooses the reading: a TXT line before DPL entries.
    run =
        Convert({"-x", "-f", "dpl", "--to", "txt"}, "News,http://n\n1*file*http://b\n1*title*B\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // Read as DPL, the comma line at the top is no channel, so just the numbered entry comes out.
    EXPECT_EQ(run.out, kMark + "B,http://b\r\n");

    // An unknown kind is a usage error with status 2, while a source that is not of the kind named
    // gives 1.
    run = Convert({"-f", "xls", "--to", "txt", "in.m3u"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown source format \"xls\""), std::string::npos) << run.err;
}

TEST_F(PlaylistConvertTest, ALineBeyondTheMemoryLimitSaysWhereMemoryRanOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
    // An endless third line from a pipe.
    Pipe pipe;
    const pid_t writer = ::fork();
    // The child closes its copy of the read end, so that it is not a reader of its own pipe and
    // its writes stop working once the program is gone.
    if (writer == 0) {
        ::close(pipe.read);
        const std::string line(1 << 16, 'a');
        if (WriteFd(pipe.write, "#EXTM3U\n#EXTINF:-1,A\n")) {
            while (WriteFd(pipe.write, line)) {
            }
        }
        ::_exit(0);
    }
    Put("out.txt", "old");
    // 256 shifted by 20 is 268435456 bytes, or 256 MiB of address space. The value is an rlim_t
    // before the shift, so it is worked out in that type and not in int.
    const pid_t convert = Start({"--to", "txt", "-o", "out.txt"}, "",
                                {.in = pipe.read, .memoryLimit = rlim_t{256} << 20});
    pipe.CloseRead();
    pipe.CloseWrite();
    const Outcome run = Finish(convert);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // Running out of memory has to end as an ordinary failure with a message, not as a death by
    // signal, which would show as status -1.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "playlist-convert: standard input: not enough memory to read line 3\n");
    EXPECT_EQ(Get("out.txt"), "old");
}

// A NUL ends the text, as in the window; where it stands is said.
TEST_F(PlaylistConvertTest, NamesTheLineOfANul) {
    // Built by count, since a string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    Outcome run =
        Convert({"--to", "txt"}, "#EXTM3U\n#EXTINF:-1,A\na\n" + nul + "#EXTINF:-1,B\nb\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark + "A,a\r\n");
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: line 4 holds a NUL byte, which ends the text "
              "there; what follows is not read\n");

    run = Convert({"--to", "txt"}, "#EXTM3U\n#EXTINF:-1,A" + nul + "\nb\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: line 2 holds a NUL byte, which ends the text "
              "there; the entry before it has no address line\n");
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
    // A TXT group lasts until the next heading, so the channel without a group needs a heading
    // with an empty name before it; without that line it would fall into the group above.
    EXPECT_EQ(run.out, kMark +
                           "央视, 高清,#genre#\r\n央视一套,http://a/1\r\n央视一套,http://backup/"
                           "1\r\n,#genre#\r\nB,2,b\r\n");
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: left out 1 channel: 1 entry without an address "
              "(line 8)\n"
              "playlist-convert: standard input: 1 backup address written as an entry of its own, "
              "with its channel's name and group\n"
              "playlist-convert: standard input: 1 EPG id not carried (TXT holds none; first on "
              "line 2)\n"
              "playlist-convert: standard input: 1 request-header line not carried (TXT holds "
              "none; first on line 3)\n"
              "playlist-convert: standard input: 1 list header attribute not carried (TXT holds "
              "none; first on line 1)\n");
    // Asked to, the backup joins its channel's line.
    run = Convert({"--to", "txt", "--extended", "--join-backups", "-q"}, m3u);
    // -q hides the notices but does not change the result. A '#' separates the addresses within
    // one line.
    EXPECT_EQ(run.out,
              kMark +
                  "央视, 高清,#genre#\r\n央视一套,http://a/1#http://backup/1\r\n,#genre#\r\n"
                  "B,2,b\r\n");
    // Without it, the same list reads by the exact rules.
    EXPECT_EQ(Convert({"--to", "txt"}, m3u).out, "");

    // The space before the last address is dropped when the channel is written as DPL and stays
    // when the list is written as TXT. The line that is no channel is left out of the one and kept
    // in the other.
    const std::string txt = "央视,#genre#\n央视一套,http://a/1\nB,2, rtmp://b\nnot a channel\n";
    run = Convert({"-x", "--to", "dpl"}, txt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark +
                           "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*央视一套\r\n1*played*0\r\n"
                           "2*file*rtmp://b\r\n2*title*B,2\r\n2*played*0\r\n");
    // The count is of channels that lose their group, not of different groups: both channels stand
    // under one heading. For the same reason the line given is that of the first channel, 2, and
    // not that of the heading.
    EXPECT_EQ(run.err,
              "playlist-convert: standard input: left out 1 channel: 1 line not readable (line 4)\n"
              "playlist-convert: standard input: 2 groups not carried (DPL holds none; first on "
              "line 2)\n");
    // Into its own form, every line that is not blank stays as it stood.
    run = Convert({"-x", "--to", "txt"}, txt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              kMark + "央视,#genre#\r\n央视一套,http://a/1\r\nB,2, rtmp://b\r\nnot a channel\r\n");
    run = Convert({"-x", "--to", "dpl"}, "#EXTM3U\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kMark + "DAUMPLAYLIST\r\n");
    // A header with nothing after it succeeds, but the extended reading says that it found no
    // channels.
    EXPECT_NE(run.err.find("no channels read"), std::string::npos) << run.err;
}

// The names of an M3U result's entries, in order, each with its address and
// backups after a '|'.
std::vector<std::string> EntriesOf(const std::string& m3u) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < m3u.size()) {
        const std::size_t end = m3u.find('\n', at);
        // At a last line without a break `end` is npos, and the length becomes larger than what is
        // left; substr cuts it to the end of the text.
        const std::string line = m3u.substr(at, end - at);
        at = end == std::string::npos ? m3u.size() : end + 1;
        if (line.starts_with("#EXTINF")) {
            entries.push_back(line.substr(line.rfind(',') + 1));
        } else if (!line.empty() && line.front() != '#' && !entries.empty()) {
            // Every address line after an entry belongs to it, so backups follow the first address
            // in their order. Lines before the first entry are skipped.
            entries.back() += '|' + line;
        }
    }
    return entries;
}

// Each operation on lists merged from every form, in the order merge,
// rename, filter, deduplicate, sort; what each did is counted.
TEST_F(PlaylistConvertTest, ListOperationsMergeRenameFilterDedupeAndSort) {
    Put("a.m3u",
        "#EXTM3U url-tvg=\"http://e/a.xml\"\n"
        "#EXTINF:-1 group-title=\"央视\",CCTV-10\nhttp://a/10\n"
        "#EXTINF:-1 tvg-name=\"湖南卫视\" group-title=\"卫视\",HUNAN TV [HD]\nhttp://h/1\n"
        "#EXTINF:-1 group-title=\"央视\",CCTV-2\nhttp://a/2\n");
    Put("b.txt",
        "央视,#genre#\nCCTV-2,http://a/2\n cctv-2 ,http://a/2b\nCCTV2 HD,http://a/2\n"
        "卫视,#genre#\n浙江卫视,http://z/1\n");
    Put("c.dpl", "DAUMPLAYLIST\n1*file*http://d/1\n1*title*Film\n");
    // Three channels from a.m3u, four from b.txt and one from c.dpl make the 8 that every case
    // starts from.
    const std::string merged = "merged 3 inputs into 8 channels";
    // The counts can be followed by hand. In the rename case "cctv-2" and "CCTV2 HD" become
    // "CCTV-2", while names that already fit are not counted: 2 renamed. The group filter drops
    // three channels and the name filter CCTV-10: 4 filtered out. Of the four left, three share
    // name and address, so 2 duplicates go. Under "name", "cctv-2" equals "CCTV-2" and hands over
    // its address as a backup, while the address already there is not added twice.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> entries;
        std::vector<std::string> said;  // what standard error says beside the merge
    } cases[] = {
        {"merge",
         {},
         {"CCTV-10|http://a/10", "HUNAN TV [HD]|http://h/1", "CCTV-2|http://a/2",
          "CCTV-2|http://a/2", "cctv-2|http://a/2b", "CCTV2 HD|http://a/2", "浙江卫视|http://z/1",
          "Film|http://d/1"},
         {"8 channels out"}},
        {"exact duplicates: same name and address",
         {"--dedupe", "exact"},
         {"CCTV-10|http://a/10", "HUNAN TV [HD]|http://h/1", "CCTV-2|http://a/2",
          "cctv-2|http://a/2b", "CCTV2 HD|http://a/2", "浙江卫视|http://z/1", "Film|http://d/1"},
         {"removed 1 duplicate"}},
        {"same address: the first kept, the other names said",
         {"--dedupe", "address"},
         {"CCTV-10|http://a/10", "HUNAN TV [HD]|http://h/1", "CCTV-2|http://a/2",
          "cctv-2|http://a/2b", "浙江卫视|http://z/1", "Film|http://d/1"},
         {"removed 2 duplicates",
          "\"CCTV2 HD\" has the address of \"CCTV-2\"; kept as \"CCTV-2\""}},
        {"same name and group: the others' addresses become backups",
         {"--dedupe", "name"},
         {"CCTV-10|http://a/10", "HUNAN TV [HD]|http://h/1", "CCTV-2|http://a/2|http://a/2b",
          "CCTV2 HD|http://a/2", "浙江卫视|http://z/1", "Film|http://d/1"},
         {"removed 2 duplicates"}},
        {"rename, then filter by group and name",
         {"--rename", "^CCTV-?(\\d+).*=CCTV-$1", "--include-group", "^央视$", "--exclude-name",
          "10", "--dedupe", "exact", "--ignore-case"},
         {"CCTV-2|http://a/2", "CCTV-2|http://a/2b"},
         {"renamed 2 channels", "filtered out 4 channels", "removed 2 duplicates"}},
        {"names from tvg-name, sorted by group as first seen, numbers as numbers, pinyin",
         {"--name-from", "tvg-name", "--sort", "group,name"},
         {"cctv-2|http://a/2b", "CCTV-2|http://a/2", "CCTV-2|http://a/2", "CCTV-10|http://a/10",
          "CCTV2 HD|http://a/2", "湖南卫视|http://h/1", "浙江卫视|http://z/1", "Film|http://d/1"},
         {"renamed 1 channel"}},
        {"groups by name",
         {"--sort", "group", "--group-order", "name"},
         {"Film|http://d/1", "HUNAN TV [HD]|http://h/1", "浙江卫视|http://z/1",
          "CCTV-10|http://a/10", "CCTV-2|http://a/2", "CCTV-2|http://a/2", "cctv-2|http://a/2b",
          "CCTV2 HD|http://a/2"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-x", "--to", "m3u", "--bom", "no",    "--eol",
                                         "lf", "-o",   "-",   "a.m3u", "b.txt", "c.dpl"};
        // Position 7 is just after "lf", so the case's options go in before -o and the inputs.
        args.insert(args.begin() + 7, c.args.begin(), c.args.end());
        const Outcome run = Convert(args, "", {.locale = "zh_CN.UTF-8"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("#EXTM3U url-tvg=\"http://e/a.xml\"\n")) << run.out;
        // The entries are compared with their order, so this checks merging and sorting as well as
        // which channels are kept.
        EXPECT_EQ(EntriesOf(run.out), c.entries);
        EXPECT_NE(run.err.find(merged), std::string::npos) << run.err;
        for (const std::string& said : c.said) {
            EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
        }
    }

    Outcome run = Convert({"-x", "--to", "dpl", "--dedupe", "address", "-q", "--report",
                           Path("r.json"), "-o", Path("all.dpl"), "a.m3u", "b.txt", "c.dpl"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto report = nlohmann::json::parse(Get("r.json"));
    EXPECT_EQ(report["inputs"].size(), 4u);  // the three read, and the list written
    // The numbers have to add up: 8 channels in, none filtered out and 2 duplicates removed leave
    // 6. A duplicate with the same name as the one kept is counted but not listed under the other
    // names.
    EXPECT_EQ(report["operations"], nlohmann::json::parse(R"({"channels_in": 8, "renamed": 0,
        "filtered_out": 0, "duplicates": 2, "channels_out": 6,
        "same_address_other_names": [{"kept": "CCTV-2", "dropped": "CCTV2 HD"}]})"));

    run = Convert({"-x", "--list-groups", "a.m3u", "b.txt", "c.dpl"});
    EXPECT_EQ(run.status, 0);
    // A line gives the number of channels, a tab and the group, in the order in which the groups
    // first appear. The channel without a group is counted under an empty name, and 5, 2 and 1 add
    // up to the 8 merged.
    EXPECT_EQ(run.out, "5\t央视\n2\t卫视\n1\t\n");

    // A bad expression is a usage error that names it; a merge input that is
    // no list fails the run; the output is never an input. Nothing is written.
    Put("out.m3u", "PRECIOUS\n");
    Put("bad.txt", "hello\n");
    // Status 2 is for arguments that are wrong in themselves, status 1 for inputs that fail.
    // Position 5 is the end of the five-character expression, where the closing parenthesis is
    // missed.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string said;
    } refused[] = {
        {{"--include-name", "CCTV(", "a.m3u"},
         2,
         "invalid regular expression \"CCTV(\" at position 5"},
        {{"--rename", "no-equals", "a.m3u"}, 2, "--rename takes REGEX=REPLACEMENT"},
        {{"--dedupe", "fuzzy", "a.m3u"}, 2, "--dedupe takes exact, address or name, not \"fuzzy\""},
        {{"a.m3u", "bad.txt"}, 1, "bad.txt: holds no channel"},
        {{"a.m3u", "missing.m3u"}, 1, "missing.m3u"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.said);
        std::vector<std::string> args = {"-x", "--to", "m3u", "-o", "out.m3u"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        run = Convert(args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        EXPECT_EQ(Get("out.m3u"), "PRECIOUS\n");
    }
    // To a stream too: the merge is held until every input is read.
    run = Convert({"-x", "--to", "m3u", "-o", "-", "a.m3u", "bad.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    run = Convert({"-x", "--to", "m3u", "--dedupe", "address", "a.m3u", "bad.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Kept to compare with afterwards, since the refused run names this very file as both its
    // input and its output.
    const std::string a = Get("a.m3u");
    run = Convert({"-x", "--to", "m3u", "-o", "a.m3u", "a.m3u", "b.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a.m3u: is another input of this run"), std::string::npos) << run.err;
    EXPECT_EQ(Get("a.m3u"), a);
    run = Convert({"--to", "m3u", "--dedupe", "exact", "a.m3u"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the list operations need --extended"), std::string::npos);
}

// The lines after a list's last channel stay before the next list's first
// channel, and go with it when an operation drops it: the same whether the
// list passes through or is held for a sort.
TEST_F(PlaylistConvertTest, LinesBetweenMergedListsGoWithTheNextOnesFirstChannel) {
    Put("a.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://a\n# after A\n");
    Put("b.m3u", "#EXTM3U\n# only a note\n");
    Put("c.m3u", "#EXTM3U\n#EXTINF:-1,B\nhttp://b\n#EXTINF:-1,C\nhttp://c\n# the end\n");
    // Excluding C keeps "# the end", because that line follows the last channel of the last list
    // and has no later channel to go with. Excluding B removes "# after A" and "# only a note" as
    // well, as both are attached to B. The name sort leaves A, B, C in their places, so a held
    // list can be compared with one that passes through.
    const struct {
        std::vector<std::string> args;
        std::string body;
    } cases[] = {
        {{},
         "#EXTINF:-1,A\nhttp://a\n# after A\n# only a note\n#EXTINF:-1,B\nhttp://b\n"
         "#EXTINF:-1,C\nhttp://c\n# the end\n"},
        {{"--exclude-name", "^C$"},
         "#EXTINF:-1,A\nhttp://a\n# after A\n# only a note\n#EXTINF:-1,B\nhttp://b\n"
         "# the end\n"},
        {{"--exclude-name", "^B$"}, "#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,C\nhttp://c\n# the end\n"},
        {{"--exclude-name", "^B$", "--sort", "name"},
         "#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,C\nhttp://c\n# the end\n"},
        {{"--sort", "name"},
         "#EXTINF:-1,A\nhttp://a\n# after A\n# only a note\n#EXTINF:-1,B\nhttp://b\n"
         "#EXTINF:-1,C\nhttp://c\n# the end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "merge" : c.args.front() + " " + c.args.back());
        std::vector<std::string> args = {"-x", "--to", "m3u", "--bom", "no", "--eol", "lf", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The order of the inputs matters: the middle list has no channel, so its note has to
        // travel on to the first channel of the third.
        for (const char* input : {"a.m3u", "b.m3u", "c.m3u"}) {
            args.push_back(Path(input));
        }
        args.insert(args.end(), {"-o", Path("out.m3u")});
        const Outcome run = Convert(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Get("out.m3u"), "#EXTM3U\n" + c.body);
    }
}

// --report gives scripts each input's outcome: channels in and out, what was
// left out, and by kind what the target cannot hold, with its first line.
TEST_F(PlaylistConvertTest, ReportTellsScriptsWhatEachInputGave) {
    Put("a.m3u",
        "#EXTM3U url-tvg=\"http://e/g.xml\"\n"
        "#EXTINF:-1 tvg-logo=\"l\" group-title=\"G\",A\n"
        "http://a\nhttp://a2\n"
        "#EXTINF:-1,B\n");
    Put("b.txt", "no list here\n");
    // The output folder does not exist yet and is made by the run. The failure of b.txt makes the
    // status 1 but does not stop a.m3u from being converted.
    Outcome run = Convert({"-x", "--to", "dpl", "-q", "--report", Path("r.json"), "-d", Path("out"),
                           Path("a.m3u"), Path("b.txt")});
    EXPECT_EQ(run.status, 1);
    const auto report = nlohmann::json::parse(Get("r.json"));
    ASSERT_EQ(report["inputs"].size(), 2u);
    const auto& a = report["inputs"][0];
    EXPECT_EQ(a["status"], "converted");
    EXPECT_EQ(a["source"], "m3u");
    EXPECT_EQ(a["target"], "dpl");
    EXPECT_EQ(a["output"], Path("out/a.dpl"));
    // The two counts are equal by chance of the list: of two channels one is left out for want of
    // an address, and the other's backup becomes an entry of its own, so 2 - 1 + 1 = 2.
    EXPECT_EQ(a["channels_in"], 2);
    EXPECT_EQ(a["channels_out"], 2);
    EXPECT_EQ(a["backup_addresses"], 1);
    EXPECT_EQ(a["left_out"]["entries_without_address"], 1);
    EXPECT_EQ(a["left_out"]["first_lines"], nlohmann::json::array({5}));
    EXPECT_EQ(a["not_carried"], nlohmann::json::parse(R"([
        {"kind": "group", "count": 1, "first_line": 2},
        {"kind": "logo", "count": 1, "first_line": 2},
        {"kind": "header-attribute", "count": 1, "first_line": 1}])"));
    const auto& b = report["inputs"][1];
    EXPECT_EQ(b["status"], "failed");
    // A failed input still has its place in the report, with a null output and a reason, so
    // scripts can match inputs to results by position.
    EXPECT_EQ(b["output"], nullptr);
    EXPECT_NE(b["reason"].get<std::string>().find("holds no channel"), std::string::npos);
    EXPECT_EQ(b["channels_out"], 0);
    EXPECT_EQ(b["left_out"]["unreadable_lines"], 1);

    // A report that cannot be written fails the run, and says why.
    run = Convert(
        {"-x", "--to", "dpl", "--report", Path("none/r.json"), "-o", Path("a.dpl"), Path("a.m3u")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(Path("none/r.json")), std::string::npos) << run.err;
}

// Each kind the target cannot hold gets a line with its count, none when
// nothing of it was dropped; channels left out give their first lines.
TEST_F(PlaylistConvertTest, ExtendedSaysWhatTheTargetCannotCarry) {
    std::string m3u =
        "#EXTM3U\n"
        "#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"http://l/a.png\" catchup=\"append\" "
        "group-title=\"新闻\",A\n"
        "#EXTVLCOPT:http-user-agent=X\n"
        "#EXTVLCOPT:http-referrer=Y\n"
        "http://a\n"
        "#EXTINF:-1 tvg-logo=\"http://l/b.png\" group-title=\"新闻\",B\n"
        "http://b\n";
    // Six entries are one more than the message lists, so the test also sees the "..." after the
    // fifth line number.
    for (int i = 1; i <= 6; ++i) {
        m3u += "#EXTINF:-1,C" + std::to_string(i) + "\n";  // lines 8 to 13, no address
    }
    // A complete channel after the broken ones, so the entries without an address stand in the
    // middle of the list and not at its end.
    m3u += "#EXTINF:-1,D\nhttp://d\n";
    const std::string leftOut =
        "playlist-convert: standard input: left out 6 channels: 6 entries without an address "
        "(lines 8, 9, 10, 11, 12, ...)\n";
    // Builds the four messages that both targets share, in the order in which they are expected.
    // The one about groups is added for DPL alone, since TXT writes groups as headings.
    const auto dropped = [](std::string_view format) {
        const std::string why =
            " not carried (" + std::string(format) + " holds none; first on line ";
        const std::string say = "playlist-convert: standard input: ";
        return say + "2 logos" + why + "2)\n" + say + "1 EPG id" + why + "2)\n" + say +
               "1 catch-up setting" + why + "2)\n" + say + "2 request-header lines" + why + "3)\n";
    };
    Outcome run = Convert({"-x", "--to", "dpl"}, m3u);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, leftOut +
                           "playlist-convert: standard input: 2 groups not carried (DPL holds "
                           "none; first on line 2)\n" +
                           dropped("DPL"));
    run = Convert({"-x", "--to", "txt"}, m3u);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, leftOut + dropped("TXT"));

    // Groups go to M3U: nothing is dropped, nothing said.
    run = Convert({"-x", "--to", "m3u"}, "新闻,#genre#\nA,http://a\n");
    EXPECT_EQ(run.status, 0);
    // Going to a target that holds groups, the same kind of list gives no notice at all.
    EXPECT_EQ(run.err, "");
}

TEST_F(PlaylistConvertTest, UsageAndFileErrors) {
    Put("list.m3u", kM3u);
    // Each case has one mistake, and the message is searched for just the part that names it. A
    // bad argument gives 2; a path that cannot be used gives 1.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"list.m3u"}, 2, "--to is required"},
        {{"--to", "xls", "list.m3u"}, 2, "unknown target format"},
        {{"--to", "txt", "--bogus", "list.m3u"}, 2, "unrecognized option"},
        {{"--to", "txt", "--join-backups", "list.m3u"}, 2, "--join-backups needs --extended"},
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
    // The unknown encoding has to be noticed before the output file is created, or an empty
    // new.txt would be left.
    EXPECT_FALSE(std::ifstream(Path("new.txt")).good());
}

TEST_F(PlaylistConvertTest, StreamOutputsAreWrittenToNotReplaced) {
    Put("list.m3u", kM3u);
    const std::string result = kMark + kDpl;
    // Standard output appending to a log, by each name a script may give it.
    for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1", "log.txt"}) {
        SCOPED_TRACE(name);
        Put("log.txt", "earlier\n");
        // Opened for appending, so the earlier line survives only if the program writes into the
        // open file. Saving under a temporary name and renaming would replace the log and lose
        // that line.
        const int log = ::open(Path("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const Outcome run = Convert({"--to", "dpl", "-o", name, "list.m3u"}, "", {.out = log});
        ::close(log);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Get("log.txt"), "earlier\n" + result);
    }
    // Nothing else is left in the folder, so no result was put in a separate file; names with a
    // leading dot are outside this check.
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"list.m3u", "log.txt"}));
    {
        Put("log.txt", "earlier\n");
        const int log = ::open(Path("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const Outcome run =
            Convert({"--to", "dpl", "-o", "/dev/stderr", "list.m3u"}, "", {.err = log});
        ::close(log);
        EXPECT_EQ(run.status, 0);
        // Checked through the log, as the run's standard error went there and the hidden file was
        // not written.
        EXPECT_EQ(Get("log.txt"), "earlier\n" + result);
    }

    {
        Pipe pipe;
        const Outcome run =
            Convert({"--to", "dpl", "-o", "/dev/stdout", "list.m3u"}, "", {.out = pipe.write});
        // The result is small enough to wait in the pipe, so it can be read after the program has
        // ended. With this end closed first, the read returns at once even if nothing was written,
        // where it would otherwise block.
        pipe.CloseWrite();
        // One byte more than expected, so that output that is too long shows as a difference
        // instead of being cut to fit.
        std::string got(result.size() + 1, '\0');
        // A failed read returns -1; taken as 0 it gives an empty text and a failed comparison, not
        // a huge size.
        got.resize(static_cast<std::size_t>(
            std::max<ssize_t>(::read(pipe.read, got.data(), got.size()), 0)));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(got, result);
    }
    {
        ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
        // Without O_NONBLOCK this open would wait for a writer, and none has been started yet.
        // Having a reader in place also lets the program open the other end without waiting.
        const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const Outcome run = Convert({"--to", "dpl", "-o", "fifo", "list.m3u"});
        std::string got(result.size() + 1, '\0');
        got.resize(
            static_cast<std::size_t>(std::max<ssize_t>(::read(reader, got.data(), got.size()), 0)));
        ::close(reader);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(got, result);
        struct stat info {};
        // Still a FIFO afterwards: a program that saved by rename would have put a regular file in
        // its place.
        EXPECT_TRUE(::lstat(Path("fifo").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    // /dev/full can be opened but refuses each write with "No space left on device", so it tests
    // failure while writing. A closed standard output tests a descriptor that was missing from the
    // start.
    const struct {
        std::vector<std::string> args;
        int out;  // standard output, when not a file
        int status;
        std::string err;
    } cases[] = {
        {{"-o", "/dev/null"}, -1, 0, ""},
        {{"-o", "/dev/full"}, -1, 1, "playlist-convert: /dev/full: No space left on device\n"},
        {{}, Launch::kClosed, 1, "playlist-convert: standard output: Bad file descriptor\n"},
        {{"-o", "-"},
         Launch::kClosed,
         1,
         "playlist-convert: standard output: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--to", "dpl", "list.m3u"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.err);
        const Outcome run = Convert(args, "", {.out = c.out});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(PlaylistConvertTest, ResultsOfOneRunNeverReplaceEachOtherOrItsInputs) {
    ASSERT_EQ(::mkdir(Path("d1").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("d2").c_str(), 0755), 0);
    Put("d1/list.m3u", kM3u);
    Put("d2/list.m3u", "#EXTM3U\n#EXTINF:-1,Other\nother\n");
    // The folder is made, as mkdir -p would.
    Outcome run = Convert(
        {"--to", "dpl", "--output-dir", "out/new", "--force", "d1/list.m3u", "d2/list.m3u"});
    EXPECT_EQ(run.status, 1);
    // Both inputs have the same base name, so both results would be list.dpl. The first is kept,
    // and the second is refused even with --force, which makes the status 1.
    EXPECT_EQ(Get("out/new/list.dpl"), kMark + kDpl);
    EXPECT_EQ(run.err,
              "playlist-convert: will not overwrite just-created 'out/new/list.dpl' with "
              "'d2/list.m3u'\n");

    // x.dpl would be replaced before it is read.
    Put("x.m3u", kM3u);
    Put("x.dpl", kDpl);
    run = Convert({"--to", "dpl", "--force", "x.m3u", "x.dpl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("x.dpl"), kDpl);
    EXPECT_NE(run.err.find("playlist-convert: x.dpl: is another input of this run; not replaced\n"),
              std::string::npos)
        << run.err;

    // A folder cannot be made below a regular file, so the run fails on the output folder's own
    // name.
    run = Convert({"--to", "dpl", "--output-dir", "x.m3u/out", "d1/list.m3u"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "playlist-convert: x.m3u/out: Not a directory\n");
}

TEST_F(PlaylistConvertTest, AHardLinkedOutputFedFromItselfGetsTheWholeResult) {
    const std::string list = LargeM3u(100000);
    Put("plain.m3u", list);
    // Makes the reference: the same list read from a separate file, so nothing the program writes
    // can reach its own input.
    ASSERT_EQ(Convert({"--to", "dpl", "-o", "plain.m3u", "-"}, list).status, 0);
    Put("linked.m3u", list);
    // A second name for the same file. Replacing linked.m3u by rename would leave the old content
    // under other-name.m3u, so the program has to write into the file itself.
    ASSERT_EQ(::link(Path("linked.m3u").c_str(), Path("other-name.m3u").c_str()), 0);

    // cat linked.m3u | playlist-convert --to dpl -o linked.m3u
    Pipe pipe;
    // The list is far larger than a pipe, so this process is still reading the file while the
    // program produces its result. Emptying or overwriting the file before the input has ended
    // would cut the list short.
    const pid_t cat = CopyInto(Path("linked.m3u"), pipe.write);
    const pid_t convert = Start({"--to", "dpl", "-o", "linked.m3u"}, "", {.in = pipe.read});
    pipe.CloseRead();
    pipe.CloseWrite();
    const Outcome run = Finish(convert);
    ::waitpid(cat, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string linked = Get("linked.m3u");
    // Compared as a plain condition, so that a failure prints the two sizes and not megabytes of
    // text.
    EXPECT_TRUE(linked == Get("plain.m3u"))
        << linked.size() << " bytes, not " << Get("plain.m3u").size();
    EXPECT_TRUE(Get("other-name.m3u") == linked);
}

// Interrupted part-way, while it waits for more of its input, the program
// leaves the old file as it was and nothing beside it, and its parent sees
// the signal. The file is saved by rename, or in place when hard-linked.
TEST_F(PlaylistConvertTest, AnInterruptedRunLeavesTheOldFileAndDiesOfTheSignal) {
    const std::string list = LargeM3u(60000);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (linked ? ", hard-linked" : ""));
            const std::vector<std::string> names = OldOutput(linked);
            Pipe pipe;
            const pid_t pid = Start({"--to", "dpl", "-o", "out/list.dpl"}, "", {.in = pipe.read});
            // The write end stays open on purpose: the program never sees the end of its input and
            // is still waiting when the signal comes.
            pipe.CloseRead();
            // Once the pipe took it all, the program has written most of the result.
            ASSERT_TRUE(WriteFd(pipe.write, list));
            ::kill(pid, signal);
            const Outcome run = Finish(pid);
            // The parent has to see a death by this very signal, as shells do when they decide
            // whether to stop a script; an exit with some error status would not count.
            EXPECT_EQ(run.signal, signal) << "status " << run.status << ": " << run.err;
            const std::string kept = Get("out/list.dpl");
            EXPECT_TRUE(kept == "old") << kept.size() << " bytes";
            // The same names as before, so no unfinished copy is left where Listing can see it.
            EXPECT_EQ(Listing(Path("out")), names);
        }
    }

    // Waiting for a reader of its standard output.
    Put("list.m3u", list);
    // The other place to be stopped: the result is far larger than the pipe and nobody reads on,
    // so the program blocks while writing.
    Pipe pipe;
    const pid_t pid = Start({"--to", "dpl", "list.m3u"}, "", {.out = pipe.write});
    pipe.CloseWrite();
    char first[4096];
    // Getting some bytes proves that the program has started to write, so the signal does not come
    // before it is running.
    ASSERT_GT(::read(pipe.read, first, sizeof first), 0);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid).signal, SIGTERM);
}

TEST_F(PlaylistConvertTest, AWriteBeyondTheFileSizeLimitFailsAndKeepsTheOldFile) {
    // About 1.2 MB of input, whose result goes well beyond the limit of 100000 bytes, so the
    // failure comes part-way through the save.
    Put("list.m3u", LargeM3u(20000));
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "by rename");
        const std::vector<std::string> names = OldOutput(linked);
        const Outcome run = Convert({"--to", "dpl", "-o", "out/list.dpl", "list.m3u"}, "",
                                    {.fileSizeLimit = 100000});
        // Passing the limit also raises SIGXFSZ, which ends a process by default. A status of 1
        // shows that the program outlives it and reports the failed write.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "playlist-convert: out/list.dpl: File too large\n");
        EXPECT_EQ(Get("out/list.dpl"), "old");
        EXPECT_EQ(Listing(Path("out")), names);
    }
}

TEST_F(PlaylistConvertTest, MessagesAreInTheLocalesCharacterSet) {
    const ScopedLocale locale("zh_CN", "GBK");
    if (!locale.SkipReason().empty()) {
        GTEST_SKIP() << locale.SkipReason();
    }
    // 列表.dpl, and 不需要转换！ with the words after it, in GBK.
    const std::string name = "\xC1\xD0\xB1\xED.dpl";
    const std::string notice = "\xB2\xBB\xD0\xE8\xD2\xAA\xD7\xAA\xBB\xBB\xA3\xA1";
    Put(name, kDpl);
    // The empty locale lets the program take the environment as it stands while `locale` is in
    // force, instead of C.UTF-8.
    Outcome run = Convert({"--to", "dpl", name}, "", {.locale = ""});
    EXPECT_EQ(run.status, 3);
    // The file's name is expected in the bytes in which it was given, and just the program's own
    // words are converted to GBK.
    EXPECT_EQ(run.err, "playlist-convert: " + name + ": " + notice +
                           InCharmap("（已是 dpl；未写入任何内容）\n", "GBK"));

    // The system's reason, in whatever language, follows the name as given.
    Put("list.m3u", kM3u);
    run = Convert({"--to", "dpl", "-o", name + "/x", "list.m3u"}, "", {.locale = ""});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 can match just at the start, so this checks the beginning and leaves
    // out the reason, whose language depends on the system.
    EXPECT_EQ(run.err.rfind("playlist-convert: " + name + "/x: ", 0), 0u) << run.err;
}

// The messages speak the locale's language in its character set: the usage
// error with its hint, a file's error after its name as given, the counts in
// their plural forms, and the help on standard output.
TEST_F(PlaylistConvertTest, MessagesSpeakTheLocalesLanguage) {
    struct Texts {
        std::string usage, read, counts, help;
    };
    const Texts english{
        "playlist-convert: --dedupe takes exact, address or name, not \"x\"\n"
        "playlist-convert: --output and --output-dir exclude each other\n"
        "Try 'playlist-convert --help' for more information.\n",
        ": the input is empty\n",
        "playlist-convert: list operations: merged 2 inputs into 2 channels\n"
        "playlist-convert: list operations: removed 1 duplicate\n"
        "playlist-convert: list operations: 1 channel out\n",
        "Usage: "};
    const Texts chinese{
        "playlist-convert: --dedupe 只接受 exact、address 或 name，而不是“x”\n"
        "playlist-convert: --output 和 --output-dir 不能同时使用\n"
        "请尝试执行“playlist-convert --help”来获取更多信息。\n",
        ": 输入为空\n",
        "playlist-convert: 列表操作: 已将 2 个输入合并为 2 个频道\n"
        "playlist-convert: 列表操作: 删除了 1 个重复项\n"
        "playlist-convert: 列表操作: 输出 1 个频道\n",
        "用法："};
    // The cases refer to the two sets of texts above and do not copy them, so those have to
    // outlive the loop.
    const struct {
        std::string source, charmap;  // no charmap: the C locale
        const Texts& texts;
    } cases[] = {
        {"C", "", english},
        {"zh_CN", "UTF-8", chinese},
        {"zh_CN", "GB18030", chinese},
    };
    Put("one.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + "." + c.charmap);
        // Made just for the cases that name a character set, and destroyed at the end of each
        // pass, so one case's locale does not carry into the next.
        std::optional<ScopedLocale> locale;
        if (!c.charmap.empty()) {
            locale.emplace(c.source, c.charmap);
            if (!locale->SkipReason().empty()) {
                GTEST_SKIP() << locale->SkipReason();
            }
        }
        // The C locale is set by name, since an empty one would take over whatever environment the
        // tests run in.
        const Launch launch{.locale = c.charmap.empty() ? "C" : ""};
        const auto said = [&c](const std::string& text) {
            return c.charmap.empty() ? text : InCharmap(text, c.charmap);
        };
        // 空列表.m3u, in the locale's character set where it has one.
        const std::string empty = c.charmap.empty() ? "empty.m3u" : said("空列表.m3u");
        Put(empty, "");

        Outcome run = Convert({"--dedupe", "x", "-x", "--to", "m3u", "one.m3u"}, "", launch);
        EXPECT_EQ(run.status, 2);
        // The messages of the two runs are joined and compared as one text, so their order
        // matters.
        run.err += Convert({"--to", "m3u", "-o", "a", "-d", "b"}, "", launch).err;
        EXPECT_EQ(run.err, said(c.texts.usage));

        run = Convert({"--to", "dpl", empty}, "", launch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "playlist-convert: " + empty + said(c.texts.read));

        // The same file twice gives numbers on both sides of the plural: 2 inputs and 2 channels,
        // then 1 duplicate and 1 channel out.
        run = Convert(
            {"-x", "--to", "m3u", "--dedupe", "exact", "-o", "all.m3u", "one.m3u", "one.m3u"}, "",
            launch);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, said(c.texts.counts));

        run = Convert({"--help"}, "", launch);
        EXPECT_EQ(run.out.rfind(said(c.texts.help), 0), 0u) << run.out.substr(0, 40);
    }
}

// What the locale's character set cannot hold is written as its substitute,
// and counted.
TEST_F(PlaylistConvertTest, CountsTheCharactersTheOutputEncodingCannotHold) {
    const ScopedLocale locale("en_US", "ISO-8859-1");
    if (!locale.SkipReason().empty()) {
        GTEST_SKIP() << locale.SkipReason();
    }
    const std::string name = "频道 列表.m3u";
    Put(name,
        kMark + "#EXTM3U\r\n#EXTINF:-1,频道\r\nhttp://a/1\r\n#EXTINF:-1,Caf\u00e9 列表\r\nb\r\n");
    Outcome run = Convert({"--to", "dpl", name}, "", {.locale = ""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*\x1A\x1A\r\n1*played*0\r\n"
              "2*file*b\r\n2*title*Caf\xE9 \x1A\x1A\r\n2*played*0\r\n");
    // The two characters of 频道 on one line and the two of 列表 on another make 4 on 2 lines. The é
    // of the second name exists in ISO-8859-1 as E9 and is not counted. The file's name is shown
    // in its original bytes, though this locale could not write it.
    EXPECT_EQ(run.err, "playlist-convert: " + name +
                           ": 4 characters on 2 lines not held by ISO-8859-1 written as its "
                           "substitute; --output-encoding UTF-8 keeps them\n");

    run = Convert({"--to", "dpl", "--output-encoding", "UTF-8", name}, "", {.locale = ""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Convert({"-q", "--to", "dpl", name}, "", {.locale = ""}).err, "");
}

// Output for pipes and Unix tools: the window's bytes unless asked otherwise.
TEST_F(PlaylistConvertTest, LineBreaksAndMarkAsAsked) {
    // The UTF-16LE text has zero bytes inside, so its length is given: 16 units for the first line
    // with its LF and 6 for the second make 22 units, or 44 bytes.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{}, "\xEF\xBB\xBF" + kTxt},
        {{"--bom", "no"}, kTxt},
        {{"--eol", "lf"}, "\xEF\xBB\xBF央视一套,http://a/1\nB,2,b\n"},
        {{"--eol", "lf", "--bom", "no"}, "央视一套,http://a/1\nB,2,b\n"},
        {{"--bom", "no", "--eol", "lf", "--output-encoding", "UTF-16LE"},
         std::string("\x2E\x59\xC6\x89\x00\x4E\x57\x59\x2C\x00\x68\x00\x74\x00\x74\x00\x70\x00\x3A"
                     "\x00\x2F\x00\x2F\x00\x61\x00\x2F\x00\x31\x00\x0A\x00\x42\x00\x2C\x00\x32\x00"
                     "\x2C\x00\x62\x00\x0A\x00",
                     44)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--to", "txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = Convert(args, kM3u);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // Values outside the accepted ones are usage errors and are not ignored.
    for (const auto& bad : std::vector<std::vector<std::string>>{{"--eol", "cr"}, {"--bom", "1"}}) {
        std::vector<std::string> args = {"--to", "txt"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(Convert(args, kM3u).status, 2);
    }
}

// -o's extension names the target when --to does not.
TEST_F(PlaylistConvertTest, TargetFromTheOutputsExtension) {
    Put("list.m3u", kM3u);
    // The extension is compared without regard to case, and .tv stands for TXT.
    const struct {
        const char* output;
        std::string bytes;
    } cases[] = {
        {"out.dpl", "\xEF\xBB\xBF" + kDpl},
        {"out.TXT", "\xEF\xBB\xBF" + kTxt},
        {"out.tv", "\xEF\xBB\xBF" + kTxt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome run = Convert({"-o", c.output, "list.m3u"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Get(c.output), c.bytes);
    }
    // .m3u8 stands for M3U, so an M3U source is already in the target form and the status is 3.
    EXPECT_EQ(Convert({"-o", "out.m3u8", "list.m3u"}).status, 3);
    // Neither says: a usage error that names the problem.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-o", "out.list", "list.m3u"}, {"list.m3u"}, {"-o", "-", "list.m3u"}}) {
        const Outcome run = Convert(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--to is required"), std::string::npos) << run.err;
    }
}

// Quiet: no report, notice or warning; errors still speak.
// A backup a killed save left is named whenever its file is read or written,
// and kept.
TEST_F(PlaylistConvertTest, NamesTheBackupsKilledSavesLeft) {
    // Two files, each with a leftover beside it, one with a plain and one with a numbered name, so
    // that both the input and the output have something to report.
    Put("list.m3u", kM3u);
    Put("list.m3u.plc-backup", "older");
    Put("out.dpl", "old");
    Put("out.dpl.plc-backup-2", "older");
    const Outcome run = Convert({"--to", "dpl", "-o", "out.dpl", "list.m3u"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string left =
        "\" holds its content from before a save that did not finish; kept as it is\n";
    // The input is read before the output is saved, and the notices are expected in that order.
    EXPECT_EQ(run.err, "playlist-convert: list.m3u: \"list.m3u.plc-backup" + left +
                           "playlist-convert: out.dpl: \"out.dpl.plc-backup-2" + left);
    EXPECT_EQ(Get("list.m3u.plc-backup"), "older");
    EXPECT_EQ(Get("out.dpl.plc-backup-2"), "older");
}

TEST_F(PlaylistConvertTest, QuietSaysOnlyErrors) {
    Put("list.m3u", kM3u);
    const struct {
        std::vector<std::string> args;
        int status;
        // Whether standard error has any text at all; what it says is checked by other tests.
        bool speaks;
    } cases[] = {
        {{"-q", "--to", "m3u", "list.m3u"}, 3, false},
        {{"-q", "--to", "dpl", "--extended", "--input-encoding", "UTF-8", "bad.m3u"}, 0, false},
        {{"--to", "dpl", "--extended", "--input-encoding", "UTF-8", "bad.m3u"}, 0, true},
        {{"-q", "--to", "dpl", "missing.m3u"}, 1, true},
    };
    // Has two things to report, a byte that is not UTF-8 and an entry without an address, so
    // silence under -q means something. The cases name UTF-8 to keep the extended reading from
    // trying GB18030.
    Put("bad.m3u", "#EXTM3U\r\n#EXTINF:-1,\xFF\r\nhttp://a\r\n#EXTINF:-1,x\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = Convert(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(!run.err.empty(), c.speaks) << run.err;
    }
}

TEST_F(PlaylistConvertTest, HelpAndVersion) {
    Outcome run = Convert({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
    run = Convert({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("playlist-convert ") + PLC_VERSION + "\nCopyright (C) ", 0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("License GPLv3+"), std::string::npos);
}

// Every path that writes to standard output fails, with a message, when the
// bytes cannot be written, as GNU tools do.
TEST_F(PlaylistConvertTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
    Put("list.m3u", kM3u);
    // The first three write text that is no conversion result, and so may take another way to
    // standard output than the last.
    const std::vector<std::string> runs[] = {{"--help"},
                                             {"--version"},
                                             {"-x", "--list-groups", "list.m3u"},
                                             {"--to", "dpl", "list.m3u"}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front());
        // The device opens without error and fails at the write, so a program that does not check
        // its final flush would report success.
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        const Outcome run = Convert(args, "", {.out = full});
        ::close(full);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("playlist-convert: standard output: "), std::string::npos)
            << run.err;
    }
}

// A check's marks with their times left out, which vary from run to run.
std::string WithoutTimes(const std::string& text) {
    // The attribute still has to be there with a number in quotes, or nothing is replaced and the
    // comparison fails. Just the value is made constant: check-ms="12" becomes check-ms="T".
    return std::regex_replace(text, std::regex(R"(check-ms="\d+")"), R"(check-ms="T")");
}

// Decides by the path alone. Anything not listed, such as /gone, falls through to 404, and every
// path that begins with /stall is answered after 30 seconds, long enough for a test to act while a
// request is open.
HttpReply LinkAnswer(std::string_view path, std::string_view) {
    HttpReply reply;
    if (path == "/ok") {
        reply.body = "stream bytes";
    } else if (path == "/forbidden") {
        reply.status = 403;
    } else if (path.starts_with("/stall")) {
        reply.body = "late";
        reply.delay = std::chrono::seconds(30);
    } else {
        reply.status = 404;
    }
    return reply;
}

TEST_F(PlaylistConvertTest, CheckLinksMarksEachChannelAndDropsOnlyWhatItIsAsked) {
    const LoopbackHttpServer server(1, LinkAnswer);
    // One channel for each outcome. B has a dead address before a good one and an old check-status
    // that has to be replaced; C is refused with 403, which counts as "geo"; D has a scheme that
    // is not checked; E has nothing but a dead address.
    Put("list.m3u",
        "#EXTM3U\n"
        "#EXTINF:-1 group-title=\"G\",A\n" +
            server.Url("/ok") +
            "\n"
            "#EXTINF:-1 check-status=\"dead\",B\n" +
            server.Url("/gone") + "\n" + server.Url("/ok") +
            "\n"
            "#EXTINF:-1,C\n" +
            server.Url("/forbidden") +
            "\n"
            "#EXTINF:-1,D\nrtmp://127.0.0.1/live\n"
            "#EXTINF:-1,E\n" +
            server.Url("/gone") + "\n");
    Outcome run = Convert({"-x", "--check-links", "--prefer-working", "--drop", "dead", "--bom",
                           "no", "--eol", "lf", "--report", "r.json", "-o", "out.m3u", "list.m3u"});
    ASSERT_EQ(run.status, 0) << run.err;
    // B counts as ok because its working backup was moved to the front before the status was
    // given, so --drop dead removes E alone. D keeps its place and gets no time, as it was not
    // asked.
    EXPECT_EQ(WithoutTimes(Get("out.m3u")),
              "#EXTM3U\n"
              "#EXTINF:-1 group-title=\"G\" check-status=\"ok\" check-ms=\"T\",A\n" +
                  server.Url("/ok") +
                  "\n"
                  "#EXTINF:-1 check-status=\"ok\" check-ms=\"T\",B\n" +
                  server.Url("/ok") + "\n" + server.Url("/gone") +
                  "\n"
                  "#EXTINF:-1 check-status=\"geo\" check-ms=\"T\",C\n" +
                  server.Url("/forbidden") +
                  "\n"
                  "#EXTINF:-1 check-status=\"not-checked\",D\nrtmp://127.0.0.1/live\n");
    EXPECT_NE(run.err.find("link check: 5 channels: 2 ok, 1 geo, 1 dead, 1 not checked\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("put 1 backup that play"), std::string::npos) << run.err;
    const auto report = nlohmann::json::parse(Get("r.json"));
    // The statuses add up to the five channels read: 2 + 0 + 1 + 1 + 0 + 1 + 0. The dropped one is
    // still counted as dead here, and is missing from the 4 that go out.
    EXPECT_EQ(report["links"], nlohmann::json::parse(R"({
        "channels": {"ok": 2, "slow": 0, "geo": 1, "dead": 1, "timeout": 0, "not_checked": 1,
                     "not_reached": 0},
        "backups_put_first": 1, "dropped": 1})"));
    EXPECT_EQ(report["operations"]["channels_out"], 4);

    // TXT holds no attributes: a group for each status but ok, after the rest.
    run = Convert(
        {"-x", "--check-links", "--to", "txt", "--bom", "no", "--eol", "lf", "-q", "list.m3u"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --prefer-working B's addresses keep their order, so the dead first one decides and B
    // goes into the dead group with its backup. Nothing is dropped, so E is there too.
    EXPECT_EQ(run.out, "G,#genre#\nA," + server.Url("/ok") +
                           "\n"
                           "geo,#genre#\nC," +
                           server.Url("/forbidden") +
                           "\n"
                           "dead,#genre#\nB," +
                           server.Url("/gone") + "\nB," + server.Url("/ok") +
                           "\n"
                           "E," +
                           server.Url("/gone") +
                           "\n"
                           "not-checked,#genre#\nD,rtmp://127.0.0.1/live\n");
    EXPECT_EQ(run.err, "");

    // Four usage errors: a check option without the check, an unknown status to drop, a limit of
    // zero, and the check without the extended reading.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-x", "--timeout", "5", "-o", "o.m3u", "list.m3u"},
          {"-x", "--check-links", "--drop", "alive", "-o", "o.m3u", "list.m3u"},
          {"-x", "--check-links", "--per-host", "0", "-o", "o.m3u", "list.m3u"},
          {"--check-links", "-o", "o.m3u", "list.m3u"}}) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        EXPECT_EQ(Convert(args).status, 2);
    }
}

TEST_F(PlaylistConvertTest, AnInterruptedCheckWritesWhatItCheckedAndDiesOfTheSignal) {
    const LoopbackHttpServer server(1, LinkAnswer);
    Put("list.m3u", "#EXTM3U\n#EXTINF:-1,A\n" + server.Url("/ok") + "\n#EXTINF:-1,B\n" +
                        server.Url("/stall") + "\n");
    Put("out.m3u", "old");
    const pid_t pid =
        Start({"-x", "--check-links", "--eol", "lf", "--bom", "no", "-o", "out.m3u", "list.m3u"});
    // Looks every 10 ms until two requests have arrived, so that the program is not stopped before
    // it has begun its checks. The answer for /stall takes 30 seconds and keeps the run open until
    // the signal.
    while (server.Requests() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGINT);
    const Outcome run = Finish(pid);
    EXPECT_EQ(run.signal, SIGINT) << run.err;
    // Unlike an interrupted conversion, which leaves the old file, an interrupted check saves the
    // whole list: A with its result and B without a mark, as its answer never came. The parent
    // still sees the signal.
    EXPECT_EQ(WithoutTimes(Get("out.m3u")),
              "#EXTM3U\n#EXTINF:-1 check-status=\"ok\" check-ms=\"T\",A\n" + server.Url("/ok") +
                  "\n#EXTINF:-1,B\n" + server.Url("/stall") + "\n");
    EXPECT_NE(run.err.find("1 not reached (interrupted)"), std::string::npos) << run.err;
}

}  // namespace
