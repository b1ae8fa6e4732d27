/*
 * Checks loading and saving of pane text through real files, FIFOs and device files. The UTF-16
 * functions LoadPaneText and SavePaneText are held against the in-memory conversions, and the
 * UTF-8 functions are then held against those two, so a fault in the general path can show up in
 * both groups. Many inputs are sized around kChunk so that a character or a line break is cut by a
 * read. The last tests cancel loads and saves, both while they wait on a FIFO and with a token
 * cancelled beforehand.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/Gb18030Guess.h"
#include "platform/PaneFile.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "support/FileBytes.h"
#include "support/PaneTextCases.h"
#include "support/TempDir.h"

using platform::LoadPaneText;
using platform::SavePaneText;

namespace {

using namespace std::string_literals;

// 2^40 units is more than any file here can give, so the limit plays no part where this is passed.
// The shift needs a 64-bit size_t.
constexpr std::size_t kNoLimit = std::size_t{1} << 40;
// What LoadPaneText reads at a time.
constexpr std::size_t kChunk = 1 << 20;

// A file of `size` bytes that takes no disk space: all NULs.
void WriteSparseFile(const std::string& path, off_t size) {
    // truncate needs an existing file, and starting from an empty one leaves the whole size as a
    // hole.
    WriteAll(path, "");
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST(LoadPaneText, GivesWhatTheBytesGive) {
    const TempDir dir;
    const std::string path = dir / "file";
    // The in-memory decoder's tests use the same table, so loading from a file and decoding from
    // memory are bound to the same results.
    for (const PaneTextCase& c : PaneTextCases()) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.bytes);
        const std::u16string text = LoadPaneText(path, c.codePage, kNoLimit);
        EXPECT_EQ(text, c.expected) << Units(text);
    }
    for (const auto& [name, bytes] : BrokenMarkedFiles()) {
        SCOPED_TRACE(name);
        WriteAll(path, bytes);
        EXPECT_THROW(LoadPaneText(path, "UTF-8", kNoLimit), platform::DecodeError);
    }
}

TEST(LoadPaneText, ReadsAcrossItsChunks) {
    const TempDir dir;
    const std::string path = dir / "file";
    // Two bytes short of a chunk. After it, "a\r" takes the chunk's last two bytes and "\n" opens
    // the next one, and a three-byte character has its last byte in the second chunk. The UTF-16
    // case gets there with a two-byte mark and kChunk - 4 bytes of filler. A changed kChunk in the
    // loader would leave these cases passing without testing the cut.
    const std::string fill(kChunk - 2, 'x');
    const struct {
        const char* name;
        std::string bytes;
        const char* codePage;
    } cases[] = {
        {"CR LF across chunks", fill + "a\r\nb", "UTF-8"},
        {"CR at a chunk's end", fill + "a\rb", "UTF-8"},
        {"character across chunks", fill + "\xE4\xB8\xAD\n", "UTF-8"},
        {"marked character across chunks", "\xEF\xBB\xBF" + fill + "\xE4\xB8\xAD", "windows-1252"},
        {"UTF-16 CR LF across chunks",
         "\xFE\xFF" + std::string(kChunk - 4, '\x30') + "\0\r\0\n\0a"s, "UTF-8"},
        {"GB18030 across chunks", fill + "\x94\x39\xFC\x36", "GB18030"},
        {"iconv code page", fill + "\xB2\xB5\r\n", "ARMSCII-8"},
        {"many chunks of short lines", std::string(3 * kChunk + 7, '\n'), "windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.bytes);
        // EXPECT_TRUE on a comparison, because EXPECT_EQ would print both texts on failure, and
        // each has about a million units or more.
        EXPECT_TRUE(LoadPaneText(path, c.codePage, kNoLimit) ==
                    platform::TextFromFileBytes(c.bytes, c.codePage));
    }
}

TEST(LoadPaneText, ChecksMarkedUtf8PastTheFirstNul) {
    const TempDir dir;
    const std::string path = dir / "file";
    // The text ends at the NUL, but the invalid FF lies in the third chunk and must still be
    // found, so the loader cannot stop reading at the NUL. The literal is split after the mark
    // because the letter a is a hex digit and would be taken into the last escape.
    WriteAll(path,
             "\xEF\xBB\xBF"
             "a\0"s +
                 std::string(2 * kChunk, 'x') + "\xFF");
    EXPECT_THROW(LoadPaneText(path, "UTF-8", kNoLimit), platform::DecodeError);
}

TEST(LoadPaneText, RefusesTextLongerThanTheLimit) {
    const TempDir dir;
    const std::string path = dir / "file";
    // maxUnits counts UTF-16 units after line breaks have become CR LF: "ab\n\n" has four bytes
    // but gives 2 + 2 * 2 = 6 units, so it fits 6 and not 5. The two NUL files give empty text, so
    // they are accepted or refused by file size alone: with a limit of 10, 4 * 10 + 4 = 44 bytes
    // pass and 45 do not.
    const struct {
        const char* name;
        std::string bytes;
        std::size_t maxUnits;
        bool fits;
    } cases[] = {
        {"exactly the limit", "abcd", 4, true},
        {"one unit over", "abcde", 4, false},
        {"line breaks made CR LF", "ab\n\n", 5, false},
        {"line breaks made CR LF fit", "ab\n\n", 6, true},
        {"empty text", "", 0, true},
        {"over the limit in a later chunk", std::string(kChunk + 5, 'x'), kChunk + 4, false},
        {"UTF-16 takes two bytes a unit",
         "\xFF\xFE"
         "a\0b\0c\0"s,
         3, true},
        // No code page needs more than four bytes for one unit.
        {"a NUL file of four bytes a unit", std::string(4 * 10 + 4, '\0'), 10, true},
        {"a NUL file one byte larger", std::string(4 * 10 + 5, '\0'), 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.bytes);
        if (c.fits) {
            EXPECT_EQ(LoadPaneText(path, "UTF-8", c.maxUnits),
                      platform::TextFromFileBytes(c.bytes, "UTF-8"));
        } else {
            // A try block instead of EXPECT_THROW, since the message is checked too. Without
            // ADD_FAILURE a load that wrongly succeeds would pass unnoticed.
            try {
                LoadPaneText(path, "UTF-8", c.maxUnits);
                ADD_FAILURE() << "no exception";
            } catch (const platform::TooLargeError& e) {
                EXPECT_EQ(e.what(), text::TooLargeMessage());
            }
        }
    }
}

TEST(LoadPaneText, FilesAroundAGibibyte) {
    // One ICU call takes less than 2^30 units; these files hold NULs only,
    // which read as empty text.
    const TempDir dir;
    const std::string path = dir / "big";
    // With 2^28 units the largest size let through is 4 * 2^28 + 4 = 2^30 + 4 bytes, the second
    // size in the loop. One byte more is refused below.
    const std::size_t maxUnits = std::size_t{1} << 28;
    for (const off_t size : {(off_t{1} << 30) - 16, (off_t{1} << 30) + 4}) {
        SCOPED_TRACE(size);
        WriteSparseFile(path, size);
        EXPECT_EQ(LoadPaneText(path, "windows-1252", maxUnits), u"");
    }
    WriteSparseFile(path, (off_t{1} << 30) + 5);
    EXPECT_THROW(LoadPaneText(path, "windows-1252", maxUnits), platform::TooLargeError);
    // An endless source has no size to check first.
    EXPECT_THROW(LoadPaneText("/dev/zero", "UTF-8", maxUnits), platform::TooLargeError);
}

TEST(LoadPaneText, ReportsWhatCannotBeOpened) {
    const TempDir dir;
    // POSIX lets a directory be opened for reading and gives EISDIR only on the read, yet the last
    // case expects an open error, so the loader has to tell the two apart.
    const struct {
        const char* name;
        std::string path;
        int errnum;
        std::string message;
    } cases[] = {
        {"missing file", dir / "missing.txt", ENOENT,
         "Cannot open file \"" + (dir / "missing.txt") + "\". No such file or directory"},
        {"missing folder", dir / "no/such.txt", ENOENT,
         "Cannot open file \"" + (dir / "no/such.txt") + "\". No such file or directory"},
        {"directory", dir.path().string(), EISDIR,
         "Cannot open file \"" + dir.path().string() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadPaneText(c.path, "UTF-8", 1000);
            ADD_FAILURE() << "no exception";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.Op(), platform::FileOp::kOpen);
            EXPECT_EQ(e.Errnum(), c.errnum);
            EXPECT_EQ(e.FilePath(), c.path);
        }
    }
}

TEST(LoadPaneText, FailedReadIsAReadError) {
    // Opens fine, but reading at offset 0 hits unmapped memory, even for root.
    try {
        LoadPaneText("/proc/self/mem", "UTF-8", 1000);
        ADD_FAILURE() << "no exception";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Op(), platform::FileOp::kRead);
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

// A plain blocking open of a FIFO waits until a writer comes, so a loader that opened it that way
// would hang this test. Opened without blocking, a FIFO that has no writer reads as end of file.
TEST(LoadPaneText, FifoWithoutWriterReadsEmpty) {
    const TempDir dir;
    const std::string path = dir / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(LoadPaneText(path, "UTF-8", 1000), u"");
}

TEST(SavePaneText, WritesTheCodePagesBytes) {
    const TempDir dir;
    const std::string path = dir / "out.txt";
    // 614,400 units on each side of a surrogate pair. The save has to give the same bytes as one
    // conversion of the whole, wherever it cuts the text.
    const std::u16string longText(600 * 1024, u'中');
    const struct {
        const char* name;
        std::u16string text;
        const char* codePage;
    } cases[] = {
        {"UTF-8", u"Café\r\n中", "UTF-8"},
        {"UTF-16LE", u"Café\r\n😀", "UTF-16LE"},
        {"windows-1252 with substitutes", u"Café\uFEFF中", "windows-1252"},
        {"code page only iconv knows", u"Աբ中", "ARMSCII-8"},
        {"empty UTF-8 text", u"", "UTF-8"},
        {"empty text in a code page only iconv knows", u"", "ARMSCII-8"},
        {"text of many pieces", longText + u"😀" + longText, "GB18030"},
    };
    // The cases share one path and each overwrites the last, so the empty UTF-8 text also shows
    // that a save drops the longer content before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavePaneText(path, c.text, c.codePage);
        EXPECT_TRUE(ReadAll(path) == platform::FileBytesFromText(c.text, c.codePage));
    }
}

TEST(SavePaneText, UnknownCodePageLeavesTheFileAlone) {
    const TempDir dir;
    const std::string path = dir / "out.txt";
    WriteAll(path, "old");
    EXPECT_THROW(SavePaneText(path, u"new", "no-such-code-page"), std::invalid_argument);
    EXPECT_EQ(ReadAll(path), "old");
    // Even an empty text, which has nothing to convert, must be refused before the file is
    // created.
    EXPECT_THROW(SavePaneText(dir / "new.txt", u"", "no-such-code-page"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

// The pane keeps UTF-8: what it cannot hold, an unpaired surrogate, is '?'.
std::string PaneUtf8(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        // The step over the low half keeps it from being judged alone on the next round. D83D DE00
        // stays a pair, while D83D followed by 'y' becomes "?y".
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            text[i] = u'?';
        }
    }
    std::string bytes;
    platform::TextEncoder("UTF-8").Encode(text, true, bytes);
    return bytes;
}

// `units` of 'x' in UTF-16 LE.
std::string Utf16Le(std::size_t units) {
    std::string bytes;
    for (std::size_t i = 0; i < units; ++i) {
        // The NUL is added as a char, because appending the literal "x\0" would stop at its first
        // NUL and add one byte instead of two.
        bytes += "x"s + '\0';
    }
    return bytes;
}

// The UTF-8 paths skip UTF-16 where they can; they must give byte for byte
// what the general path gives, and fail where it fails.
TEST(LoadPaneUtf8, AgreesWithTheGeneralPath) {
    const TempDir dir;
    const std::string path = dir / "file";
    const std::string fill(kChunk - 2, 'x');
    std::vector<PaneTextCase> cases = PaneTextCases();
    // In the case of the unpaired surrogate at a chunk's end, the mark and 2^19 - 2 units take
    // 2^20 - 2 bytes. D83D then fills the chunk, and only the 'y' in the next chunk shows that it
    // has no partner. In the case at the end of the file the surrogate is alone in the second
    // chunk, with nothing after it.
    const struct {
        const char* name;
        std::string bytes;
        const char* codePage;
    } more[] = {
        {"every line break", "a\rb\nc\r\nd\n\re\r\r\nf\r", "UTF-8"},
        {"invalid UTF-8 without a mark", "a\xC3(\xF0\x9F\x98 \xED\xA0\x80 \xFF", "UTF-8"},
        {"UTF-8 past U+FFFF", "\xF0\x9F\x98\x80\r\n", "utf8"},
        {"NUL in marked UTF-8",
         "\xEF\xBB\xBF"
         "a\nb\0c"s,
         "GBK"},
        {"CR LF across chunks", fill + "a\r\nb", "UTF-8"},
        {"CR at a chunk's end", fill + "a\rb", "UTF-8"},
        {"character across chunks", fill + "\xE4\xB8\xAD\n", "UTF-8"},
        {"marked character across chunks", "\xEF\xBB\xBF" + fill + "\xE4\xB8\xAD", "windows-1252"},
        {"UTF-16 pair across chunks", "\xFF\xFE" + Utf16Le(kChunk / 2 - 2) + "\x3D\xD8\x00\xDE",
         "UTF-8"},
        {"UTF-16 unpaired surrogate at a chunk's end",
         "\xFF\xFE" + Utf16Le(kChunk / 2 - 2) + "\x3D\xD8y\0"s, "UTF-8"},
        {"UTF-16 unpaired surrogate at the end", "\xFF\xFE" + Utf16Le(kChunk / 2 - 1) + "\x3D\xD8",
         "UTF-8"},
        {"UTF-16 with an unpaired surrogate",
         "\xFF\xFE\x00\xD8"
         "a\0"s,
         "UTF-8"},
    };
    for (const auto& c : more) {
        // The expected text stays empty because the loop below compares the two loaders with each
        // other and does not read that field.
        cases.push_back({c.name, c.bytes, c.codePage, {}});
    }
    for (const PaneTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.bytes);
        EXPECT_EQ(platform::LoadPaneUtf8(path, c.codePage, kNoLimit),
                  PaneUtf8(LoadPaneText(path, c.codePage, kNoLimit)));
    }
    for (const auto& [name, bytes] : BrokenMarkedFiles()) {
        SCOPED_TRACE(name);
        WriteAll(path, bytes);
        EXPECT_THROW(platform::LoadPaneUtf8(path, "UTF-8", kNoLimit), platform::DecodeError);
    }
    // The limit counts UTF-16 units, a character past U+FFFF as two.
    WriteAll(path, "\xF0\x9F\x98\x80\n");
    // The character counts as two units and the line break, made CR LF, as two more, so a limit of
    // 4 fits and 3 does not, although the result has six bytes.
    EXPECT_EQ(platform::LoadPaneUtf8(path, "UTF-8", 4), "\xF0\x9F\x98\x80\r\n");
    EXPECT_THROW(platform::LoadPaneUtf8(path, "UTF-8", 3), platform::TooLargeError);
}

// Asked to guess, an unmarked file in a UTF-8 code page that is not UTF-8
// but is GB18030 reads as it reads in GB18030, decided at its first byte that
// is not ASCII and the look-ahead after it, however the chunks cut them.
TEST(LoadPaneUtf8, GuessesGb18030OnlyForWhatIsNotUtf8) {
    const TempDir dir;
    const std::string path = dir / "file";
    // 湖南卫视 in GBK and in UTF-8.
    const std::string gbk = "\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3";
    const std::string utf8 = "湖南卫视";
    const std::string list = "#EXTM3U\n#EXTINF:-1,";
    const std::string gb18030 = platform::Gb18030CodePage();
    // readAs names the code page whose plain reading the result must equal. In the chunk case the
    // first GBK byte is the last of its chunk, so the decision must wait for the next read. In the
    // look-ahead case valid UTF-8 followed by enough ASCII uses up the window, and the GBK bytes
    // after it no longer count.
    const struct {
        const char* name;
        std::string bytes;
        const char* codePage;
        std::string readAs;
    } cases[] = {
        {"GBK", list + gbk + "\nhttp://a/1\n", "UTF-8", gb18030},
        {"GBK from a chunk's last byte", std::string(kChunk - 1, 'a') + gbk, "UTF-8", gb18030},
        {"UTF-8", list + utf8 + "\nhttp://a/1\n", "UTF-8", "UTF-8"},
        {"ASCII", list + "\nhttp://a/1", "UTF-8", "UTF-8"},
        {"neither", list + "\xFF\xFE\xFF\n", "UTF-8", "UTF-8"},
        {"GBK past the look-ahead", utf8 + std::string(platform::kGb18030LookAhead, 'a') + gbk,
         "UTF-8", "UTF-8"},
        {"marked UTF-8", "\xEF\xBB\xBF" + list + utf8, "UTF-8", "UTF-8"},
        {"another code page", list + gbk, "windows-1252", "windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.bytes);
        std::string text;
        // This overload hands the text over in pieces, which are joined here, and returns whether
        // the guess was taken. The last argument asks for the guess.
        const bool guessed = platform::LoadPaneUtf8(
            path, c.codePage, kNoLimit, nullptr, [&](std::string_view piece) { text += piece; },
            true);
        EXPECT_EQ(text, PaneUtf8(LoadPaneText(path, c.readAs, kNoLimit)));
        EXPECT_EQ(guessed, c.readAs == gb18030);
    }
    WriteAll(path, list + gbk);
    // The short form does not guess, so the same GBK bytes are read as invalid UTF-8.
    EXPECT_EQ(platform::LoadPaneUtf8(path, "UTF-8", kNoLimit),
              PaneUtf8(LoadPaneText(path, "UTF-8", kNoLimit)));
}

TEST(SavePaneUtf8, WritesWhatSavePaneTextWrites) {
    const TempDir dir;
    // A piece of 1 MiB ends inside a character of the long text.
    const std::u16string longText = std::u16string((1 << 19) + 1, u'中') + u"\r\n";
    // 中 takes three bytes in UTF-8 and 1,048,576 is 3 * 349,525 + 1, so the piece ends one byte
    // into a character and the save must carry that byte over.
    const struct {
        const char* codePage;
        std::u16string text;
    } cases[] = {
        {"UTF-8", u""},
        {"UTF-8", u"#EXTINF:-1,中央 \U0001F600 Café\r\nhttp://a\r\n"},
        {"UTF-8", longText},
        {"GB18030", u"#EXTINF:-1,中央 \U0001F600 Café\r\n"},
        {"GB18030", longText},
        {"windows-1252", u"中央 \U0001F600 Café\r\n"},
        {"KOI8-T", u"Привет 中 Café\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + std::to_string(c.text.size()));
        SavePaneText(dir / "general", c.text, c.codePage);
        platform::SavePaneUtf8(dir / "utf8", PaneUtf8(c.text), c.codePage);
        EXPECT_EQ(ReadAll(dir / "utf8"), ReadAll(dir / "general"));
    }
}

// Cancels from another thread once the work has had time to start waiting.
class CancelSoon {
  public:
    // The thread keeps a reference to the token, so the token must be declared before this object
    // and outlive it.
    explicit CancelSoon(platform::CancelToken& cancel)
        : thread_([&cancel] {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              cancel.Cancel();
          }) {}
    CancelSoon(const CancelSoon&) = delete;
    CancelSoon& operator=(const CancelSoon&) = delete;
    // Joining here means that the token is cancelled for certain once the object's scope has
    // ended, even if the work returned early.
    ~CancelSoon() { thread_.join(); }

  private:
    std::thread thread_;
};

// A FIFO whose writer stays open and silent would block a plain read for as
// long as the writer lives; a cancelled load stops all the same.
TEST(LoadPaneUtf8, StopsWhenCancelled) {
    const TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // On Linux, O_RDWR opens a FIFO at once without waiting for the other side. The descriptor
    // also keeps a write end open, so the loader never sees end of file after the eight bytes
    // below.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "#EXTM3U\n", 8), 8);
    platform::CancelToken cancel;
    {
        // The scope ends before the writer is closed, so the cancelling thread has finished by
        // then and the next load starts with a cancelled token.
        const CancelSoon canceller(cancel);
        EXPECT_THROW(platform::LoadPaneUtf8(fifo, "UTF-8", kNoLimit, &cancel),
                     platform::CancelledError);
    }
    ::close(writer);

    const std::string file = dir / "file";
    WriteAll(file, std::string(3 * kChunk, 'x'));
    // A regular file never makes the loader wait, so the token also has to be looked at apart from
    // any waiting.
    EXPECT_THROW(platform::LoadPaneUtf8(file, "UTF-8", kNoLimit, &cancel),
                 platform::CancelledError);
    const platform::CancelToken notCancelled;
    EXPECT_EQ(platform::LoadPaneUtf8(file, "UTF-8", kNoLimit, &notCancelled).size(), 3 * kChunk);
}

// A reader that keeps a FIFO open and takes nothing would hold a plain write
// for as long as it lives; a cancelled save stops all the same.
TEST(SavePaneUtf8, StopsWhenCancelledWhileAFifoTakesNothing) {
    const TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open although no writer exists yet. With the reader in place
    // the save can open the FIFO and does not fail for want of a reader; it just fills the pipe
    // and waits.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    platform::CancelToken cancel;
    {
        const CancelSoon canceller(cancel);
        // Far more than a pipe holds.
        EXPECT_THROW(platform::SavePaneUtf8(fifo, std::string(4 * kChunk, 'x'), "UTF-8", &cancel),
                     platform::CancelledError);
    }
    ::close(reader);
}

TEST(SavePaneUtf8, CancelledSaveLeavesTheOldFileWhole) {
    const TempDir dir;
    const std::string path = dir / "out.txt";
    platform::CancelToken cancel;
    cancel.Cancel();
    for (const char* codePage : {"UTF-8", "GB18030"}) {
        SCOPED_TRACE(codePage);
        WriteAll(path, "old");
        EXPECT_THROW(platform::SavePaneUtf8(path, std::string(3 * kChunk, 'x'), codePage, &cancel),
                     platform::CancelledError);
        EXPECT_EQ(ReadAll(path), "old");
    }
    // Only out.txt may be in the folder: a cancelled save must leave no temporary or backup file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
