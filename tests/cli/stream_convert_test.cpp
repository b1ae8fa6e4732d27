/*
 * Checks that converting a playlist as a stream gives the same bytes as ByWindow, which takes the
 * whole text at once, however the input is cut into reads and buffers. Most tests loop over tables
 * of awkward inputs, encodings, target formats and read sizes, take a reference result, then
 * compare it with ByStream, ToldByStream or cli::ConvertStream on the same bytes. Combinations the
 * system has no converter for are left out through SystemConverts. The tests share only constants
 * and can run in any order, but ALongLineIsHeldOnce measures the memory of the whole process, so
 * work running beside it would change its figures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/StreamConvert.h"
#include "platform/Errors.h"
#include "platform/Gb18030Guess.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "support/MemoryStreams.h"
#include "support/StreamOutcome.h"
#include "support/SystemConverts.h"

using namespace playlist;

namespace {

// The process's resident memory in bytes, VmRSS now or VmHWM at its peak
// since ResetPeakMemory(), as /usr/bin/time reports it; 0 where the system
// does not tell.
std::size_t MemoryFigure(std::string_view field) {
    // Where /proc does not exist the stream fails to open, the loop body never runs and the
    // function falls through to 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The field must be passed with its colon, as in "VmRSS:", because what follows the prefix
        // goes straight to the number parser.
        if (line.starts_with(field)) {
            // stoul skips the blanks before the number and stops at the unit behind it; the kernel
            // gives kB, hence the factor. A line "VmRSS:   5120 kB" gives 5120 * 1024 = 5242880
            // bytes.
            return std::stoul(line.substr(field.size())) * 1024;
        }
    }
    return 0;
}

// Writing 5 to clear_refs makes Linux set the peak resident size back to the current one. Without
// this VmHWM would still hold the highest figure of whatever ran earlier in the process. False
// means that the peak cannot be relied on.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The write sits in the stream's buffer until it is flushed, so the kernel's refusal would not
    // yet show in good(). A failed open also leaves good() false.
    clear.flush();
    return clear.good();
}

using Outcome = StreamOutcome;

// Works on code units, not characters, so unpaired surrogates pass through unchanged and tests can
// build malformed input. The low byte goes first: U+4E2D becomes 2D 4E. No mark is added; callers
// put FF FE in front themselves.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The same with the high byte first, so U+4E2D becomes 4E 2D; callers add the mark FE FF.
std::string Utf16Be(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

const std::string kM3u = "#EXTM3U\r\n#EXTINF:-1,央视一套\r\nhttp://a/1\r\n#EXTINF:0,X\r\nx\r\n";
// Mixes LF, CR and CR LF line ends. In the line "abcd", U+1F4FA, "xy" the four letters take units
// one to four and the character takes a surrogate pair, so the fifth UTF-16 unit is the first half
// of that pair.
const std::string kDpl =
    "DAUMPLAYLIST\n1*file*a\n1*title*A\nabcd\xF0\x9F\x93\xBAxy\n2*title*B\n1*duration2*50\r"
    "3*title*C\r\n";

TEST(StreamConvertTest, GivesTheWindowsBytesForEveryEncodingAndSplit) {
    // Inputs holding a NUL are built as std::string with a given length, since a plain literal
    // would end at the NUL. Some literals are split after \xBF because the D of DAUMPLAYLIST is a
    // hex digit and would be taken into the escape.
    const struct {
        const char* what;
        std::string file;
    } files[] = {
        {"UTF-8 M3U with a mark", "\xEF\xBB\xBF" + kM3u},
        {"UTF-8 M3U without a mark", kM3u},
        {"UTF-8 DPL, five units end inside a pair", "\xEF\xBB\xBF" + kDpl},
        {"M3U ending in an entry", kM3u + "#EXTINF:-1,Late"},
        {"DPL title on line 0", "DAUMPLAYLIST*title*X\r\n1*file*a\r\n1*title*A\r\n"},
        {"TXT list", "News,addr\r\n"},
        {"empty", ""},
        {"only a mark", "\xEF\xBB\xBF"},
        {"NUL ends the text",
         "#EXTM3U\n#EXTINF:-1,A\na" + std::string(1, '\0') + "\n#EXTINF:-1,B\nb\n"},
        {"CR then LF across reads", "#EXTM3U\r\r\n#EXTINF:-1,A\r\r\na\r"},
        {"invalid UTF-8 without a mark",
         "#EXTM3U\n#EXTINF:-1,\x80\xC0\xAF\xE0\x80\xBF\xED\xA0\x80\xF0\x90\x80\xF4\x90\x80\x80"
         "\xE4\xB8\n\xFF\n#EXTINF:-1,end\n\xF0\x9F\x93"},
        {"invalid UTF-8 with a mark", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,\xC3\n\n"},
        {"invalid UTF-8 after the text ended",
         "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,A\na\n" + std::string(1, '\0') + "\xFF"},
        {"invalid UTF-8 after a notice",
         "\xEF\xBB\xBF"
         "DAUMPLAYLIST\n\xFF"},
        {"UTF-16LE with unpaired surrogates and an odd byte",
         "\xFF\xFE" + Utf16Le(u"#EXTM3U\r\n#EXTINF:-1,\xD800x\r\n\xDC00\r\n") + "Z"},
        {"UTF-16BE DPL",
         "\xFE\xFF" + Utf16Be(u"DAUMPLAYLIST\n1*file*\U0001F4FA\n1*title*\u4e2d\n")},
        {"UTF-16 mark and one byte", "\xFF\xFEZ"},
        {"UTF-16 mark and NULs", std::string("\xFF\xFE\0\0", 4)},
    };
    // The pairs cover output in the input's own encoding, a changed decoder, a single-byte output
    // that has no Chinese characters, and an output of two-byte units. The same file bytes go
    // through each pair, so unmarked UTF-8 is also read as GB18030 and windows-1252.
    const cli::Encodings encodings[] = {
        {"UTF-8", "UTF-8"},
        {"GB18030", "UTF-8"},
        {"UTF-8", "windows-1252"},
        {"windows-1252", "UTF-16LE"},
    };
    for (const auto& f : files) {
        for (const cli::Encodings& e : encodings) {
            if (!SystemConverts(e.input) || !SystemConverts(e.output)) {
                continue;
            }
            for (const int target : {tfTxt, tfM3u, tfDpl}) {
                const auto format = static_cast<TTargetFormat>(target);
                // Taken once for each format and pair of encodings, outside the loop over splits,
                // because the reference has no read or buffer size to depend on.
                const Outcome expected = ByWindow(f.file, format, e);
                // Reads of `piece` bytes into buffers of `buffer` bytes.
                const struct {
                    std::size_t piece, buffer;
                } splits[] = {{1, 4}, {2, 1 << 20}, {3, 5}, {5, 16}, {1 << 20, 1 << 20}};
                // One-byte reads put a read boundary between any two bytes, so each CR LF and each
                // multibyte character is cut. Sizes 3 and 5 drift against two- and four-byte
                // characters, and 1 << 20 takes each of these files in a single read.
                for (const auto& split : splits) {
                    // The expectation sits in four nested loops, so its line number alone would
                    // not tell which case failed; the trace adds the case to the message.
                    SCOPED_TRACE(std::string(f.what) + ", " + e.input + " to " + e.output +
                                 ", target " + std::to_string(target) + ", reads of " +
                                 std::to_string(split.piece) + " into " +
                                 std::to_string(split.buffer));
                    EXPECT_EQ(ByStream(f.file, format, e, split.piece, split.buffer), expected);
                }
            }
        }
    }
}

// GB18030 read into GB18030 is converted on its bytes by the exact rules and
// through UTF-8 by the extended ones; what it gives and tells must be what
// the way through the text gives.
TEST(StreamConvertTest, Gb18030OnItsBytesGivesWhatTheTextGives) {
    // GTEST_SKIP returns from the test, so none of the cases run without the converter; here both
    // input and output need it.
    if (!SystemConverts("GB18030")) {
        GTEST_SKIP() << "the system has no GB18030 converter";
    }
    // 中 D6D0, 央 D1EB; € 0xA2E3; U+00A0 81308436 (four bytes within U+FFFF);
    // U+1F4FA 9439FB38 (beyond it); U+FFFD 8431A437.
    const struct {
        const char* what;
        std::string file;
    } files[] = {
        {"M3U of two-byte names",
         "#EXTM3U\r\n#EXTINF:-1,\xD6\xD0\xD1\xEB\r\nhttp://a/\xD6\xD0\r\n"
         "#EXTINF:-1,\xA2\xE3,x\r\nrtmp://b\r\n"},
        {"four-byte characters",
         "#EXTM3U\n#EXTINF:-1,\x81\x30\x84\x36\x94\x39\xFB\x38\n"
         "\x84\x31\xA4\x37\x81\x30\x84\x36\n"},
        {"bytes that do not decode",
         "#EXTM3U\n#EXTINF:-1,\x80\xFF\x81\x20\x81\x30\x20\x81\x30\x81\x20\xE3\x32\x9A\x36\n"
         "\x85\x30\x81\x30\x81\x7F\x81\n#EXTINF:-1,end\n\x81\x30\x81"},
        {"a lead at the very end", "#EXTM3U\n#EXTINF:-1,A\n\xD6"},
        {"DPL whose five units end inside a pair",
         "DAUMPLAYLIST\n1*file*a\n1*title*A\nab\xD6\xD0\x94\x39\xFB\x38xy\n2*title*B\n"
         "abcd\x94\x39\xFB\x38z\n3*title*\xD1\xEB\nab\x81\x30\x84\x36\xD6\xD0z\n4*title*D\n"},
        {"DPL title on line 0", "DAUMPLAYLIST*title*X\r\n1*file*a\r\n1*title*A\r\n"},
        {"NUL ends the text", std::string("#EXTM3U\n#EXTINF:-1,\xD6\xD0\na\0\xD6\n", 18)},
        {"a mark leaves the bytes' way", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,\xE4\xB8\xAD\na\n"},
        {"M3U ending in an entry", "#EXTM3U\n#EXTINF:-1,\xD6\xD0"},
        // What the extended reading looks at: the two-byte characters 8140,
        // 8168, D668, 815C and 815D end in '@', 'h', 'h', '\\' and ']'; the
        // blanks U+3000 A1A1, U+00A0 81308436, U+FEFF 84319533.
        {"TXT names ending in a letter byte",
         "\xA1\xA1\x81\x30\x84\x36\xD6\xD0,#genre#\xA1\xA1\r\n"
         "\xD6\xD0,\x81\x68ttp://a/\x81\x5C\r\n"
         "\xB0\xA1\xA1\xA1 ,\x84\x31\x95\x33http://b\xA1\xA1\r\n"
         "\xD6\x68,ttp://c\r\n\x81\x68,rtmp://d#\x81\x68ttp://e\r\n"},
        {"M3U attributes after a letter byte",
         "#EXTM3U x-tvg-url=\"a\"\x81\x68=\"b\"\n"
         "#EXTINF:-1 \x81\x68group-title=\"G\" "
         "tvg-logo=\"l\"\x81\x40tvg-id=\"i\",\xA1\xA1N\xA1\xA1\n"
         "[\x81\x5D\n\xA1\xA1http://a\n#EXTINF:-1 group-title=\"\xD6\xD0\",\x81\x5D\nhttp://b\n"},
        {"marked, decoded to the end past a NUL after an untitled file line",
         std::string("\xEF\xBB\xBF"
                     "3*file*]M\xEF\xBB\xBF"
                     "3*file*\0\0\0)",
                     26)},
        // Read into M3U by the extended rules, TXT goes in pieces; what does
        // not decode counts up to the end of the read that holds the NUL.
        {"a NUL in a TXT list, then bytes that do not decode",
         std::string("A,http://a\nB,http://b\0\xFF\x81\n\xA1\xA1"
                     "C,http://c\n\xFF",
                     39)},
        {"DPL without titles",
         "DAUMPLAYLIST\n1*file*http://a/b\x81\x5C"
         "c\xD6\xD0\n2*file*\x81\x5C\x81\x5C\n"
         "3*file*x\x94\x39\xFB\x38yz\n3*title*T\n"},
    };
    // Both names mean the same encoding in different spellings. The copy made next differs from
    // this one only in onBytes, so any difference in the results comes from the way taken and not
    // from the settings.
    cli::Encodings bytes{"GB18030", "gb-18030"};
    cli::Encodings text = bytes;
    text.onBytes = false;
    for (const auto& f : files) {
        for (const int target : {tfTxt, tfM3u, tfDpl}) {
            for (const TReading reading : {rdExact, rdExtended}) {
                const auto format = static_cast<TTargetFormat>(target);
                const std::string window = ByWindow(f.file, format, text, reading).bytes;
                for (const std::size_t piece : {1, 2, 3, 5, 1 << 20}) {
                    SCOPED_TRACE(std::string(f.what) + ", target " + std::to_string(target) +
                                 (reading == rdExtended ? ", extended" : "") + ", reads of " +
                                 std::to_string(piece));
                    // What is decoded once no more lines are wanted depends on the reads.
                    const std::size_t buffer = piece < 5 ? 4 : 1 << 20;
                    const StreamTold expected =
                        ToldByStream(f.file, format, text, piece, buffer, reading);
                    // Only the bytes are held against the window; the counts are compared between
                    // the two stream runs below.
                    EXPECT_EQ(expected.outcome.bytes, window);
                    const StreamTold told =
                        ToldByStream(f.file, format, bytes, piece, buffer, reading);
                    // The single fields are compared first so that a failure names the one that
                    // differs; the comparison of the whole struct at the end covers everything its
                    // equality looks at.
                    EXPECT_EQ(told.outcome.bytes, expected.outcome.bytes);
                    EXPECT_EQ(told.outcome.failedAt, expected.outcome.failedAt);
                    EXPECT_EQ(told.replacedBytes, expected.replacedBytes);
                    EXPECT_EQ(told.substituted.characters, expected.substituted.characters);
                    EXPECT_EQ(told.substituted.lines, expected.substituted.lines);
                    EXPECT_EQ(told, expected);
                }
            }
        }
    }
}

TEST(StreamConvertTest, ExtendedReadingGivesTheWindowsBytes) {
    // The first file is M3U without an #EXTM3U line and with blanks around names and addresses: E3
    // 80 80 is U+3000 and C2 A0 is U+00A0. The others are an unmarked TXT list, a UTF-16 DPL with
    // an unpaired surrogate in an address, and empty input.
    const std::string files[] = {
        "\xEF\xBB\xBF\r\n#EXTINF:-1 tvg-name=\"\xE3\x80\x80央视\",\n#EXTVLCOPT:x\n\n"
        "\xC2\xA0http://a/1\xC2\xA0\nhttp://b/1\n#EXTINF:0, group-title=\"X\", B\n#EXTINF:-1,C\nc",
        "频道,#genre#\r\n央视, 一套,http://a/1\r\njunk\r\nB,rtmp://b",
        "\xFF\xFE" + Utf16Le(u"DAUMPLAYLIST\r\n1*file*http://a/\xD800.ts\r\n2*file*b\r\n"
                             u"2*title*B\r\n3*file*c"),
        "",
    };
    const cli::Encodings encodings[] = {{"UTF-8", "UTF-8"}, {"GB18030", "UTF-16LE"}};
    for (const std::string& file : files) {
        for (const cli::Encodings& e : encodings) {
            if (!SystemConverts(e.input) || !SystemConverts(e.output)) {
                continue;
            }
            for (const TTargetFormat target : {tfTxt, tfM3u, tfDpl}) {
                const Outcome expected = ByWindow(file, target, e, rdExtended);
                for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
                    SCOPED_TRACE(file + ", " + e.output + ", target " + std::to_string(target) +
                                 ", reads of " + std::to_string(piece));
                    // The buffer stays at 5 bytes even for the large reads; being odd, it does not
                    // hold a whole number of two-byte units.
                    EXPECT_EQ(ByStream(file, target, e, piece, 5, rdExtended), expected);
                }
            }
        }
    }
    // Of the three #EXTINF lines in this file, the first is followed by two addresses and the
    // second by no address before the third begins. The counts below expect one backup address and
    // one channel left out.
    cli::MemorySource source(files[0], 7);
    cli::MemorySink sink;
    const cli::StreamOutcome outcome =
        cli::ConvertStream(source, sink, tfTxt, {"UTF-8", "UTF-8"}, rdExtended);
    EXPECT_EQ(outcome.kind, skM3u);
    EXPECT_EQ(outcome.report.entries, 3u);
    EXPECT_EQ(outcome.report.backupAddresses, 1u);
    EXPECT_EQ(outcome.report.ChannelsLeftOut(), 1u);
}

// GBK bytes of 湖南卫视 and 新闻频道, and the same names in UTF-8.
const std::string kGbNames = "\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3,\xD0\xC2\xCE\xC5\xC6\xB5\xB5\xC0";
const std::string kUtf8Names = "湖南卫视,新闻频道";

// A TXT list read into M3U goes in pieces to threads of their own once its
// first line is read: whatever cuts the pieces and the reads, it gives the
// window's bytes and tells what the whole list read a line at a time tells.
TEST(StreamConvertTest, TxtListsInPiecesGiveWhatOneLineAtATimeGives) {
    // Lines as lists hold them, some longer than a piece, some left out,
    // some headings, and line ends of every kind.
    std::string list;
    // Each round adds lines ending in CR LF, LF and CR. The line ending in "$label" and CR is
    // normally followed by a bare LF, which makes the two a CR LF pair; in rounds 5, 16, 27 and 38
    // "#not" follows instead and the CR stands alone.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        list += "频道 " + n + ",http://a/" + n + "\r\n";
        list += i % 7 == 3 ? "Group " + n + ",#genre#\n" : "junk " + n + "\n";
        list += "B" + n + ",rtmp://b/" + n + "#http://c/" + n + "$label\r";
        list += i % 11 == 5 ? "#not,#genre#\n" : "\n";
        // The run of x grows from 0 to 120 characters with i % 5, so from 60 on the line alone is
        // longer than the smallest buffer of 64 bytes.
        list += "C,\"udp://@239.0.0." + n + ":5000\"" + std::string(i % 5 * 30, 'x') + "\r\n";
    }
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::string file;
        cli::Encodings encodings;
    } cases[] = {
        {"marked UTF-8", "\xEF\xBB\xBF" + list, {"UTF-8", "UTF-8"}},
        {"unmarked UTF-8 with bytes that do not decode",
         list + "x,http://\xE4\n\xFF,http://y\r\n" + list + "\xF0\x9F",
         {"UTF-8", "UTF-8"}},
        {"marked UTF-8 that does not decode late",
         "\xEF\xBB\xBF" + list + list + "\xC3\n" + list,
         {"UTF-8", "UTF-8"}},
        {"a NUL ends the text",
         list + "x,http://x" + nul + "\ny,http://y\n" + list,
         {"UTF-8", "UTF-8"}},
        {"a NUL, then bytes that do not decode",
         "\xEF\xBB\xBF" + list + nul + list + "\xFF\n" + list,
         {"UTF-8", "UTF-8"}},
        {"LF after CR", list + "\r" + list, {"UTF-8", "UTF-8", true}},
        {"GBK the guess finds", kGbNames + ",http://g\n" + list, {"UTF-8", "UTF-8", true}},
        {"GB18030 on its way through UTF-8",
         "\xD6\xD0,http://a\r\n\xA1\xA1\xD6\xD0\xA1\xA1,#genre#\n" + list + "\x81\n" + list +
             "\x84\x31\xA4\x37,http://b\n\xD6",
         {"GB18030", "GB18030"}},
    };
    for (const auto& c : cases) {
        if (!SystemConverts(c.encodings.input) || !SystemConverts(c.encodings.output)) {
            continue;
        }
        // Read whole in its first read, the list is read a line at a time.
        const StreamTold whole = ToldByStream(c.file, tfM3u, c.encodings, std::size_t{1} << 20,
                                              std::size_t{1} << 20, rdExtended);
        // Input that fails to decode has no window bytes to compare with; for it only the stream
        // runs are held against each other.
        if (!whole.outcome.decodeError) {
            cli::Encodings window = c.encodings;
            // Two cases switch the guess on, but only the one starting with GBK names is taken for
            // GB18030. The window is given that code page by name, so its result does not depend
            // on the guess.
            if (c.encodings.guessGb18030 && c.file.starts_with(kGbNames)) {
                window.input = platform::Gb18030CodePage();
            }
            EXPECT_EQ(whole.outcome.bytes, ByWindow(c.file, tfM3u, window, rdExtended).bytes)
                << c.what;
        }
        // The list alone is about 6 KB, more than the largest buffer here, so no case fits into a
        // single one.
        for (const std::size_t buffer : {64, 256, 4096}) {
            for (const std::size_t piece : {std::size_t{3}, std::size_t{1} << 20}) {
                SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(piece) +
                             " into " + std::to_string(buffer));
                const StreamTold told =
                    ToldByStream(c.file, tfM3u, c.encodings, piece, buffer, rdExtended);
                EXPECT_EQ(told.outcome.decodeError, whole.outcome.decodeError);
                // After a decode error the bytes written may depend on the cuts and are not
                // compared, but the error itself, the line count, the report and the replaced
                // bytes must still agree.
                if (!whole.outcome.decodeError) {
                    EXPECT_EQ(told.outcome.bytes, whole.outcome.bytes);
                }
                EXPECT_EQ(told.lines, whole.lines);
                EXPECT_EQ(told.report, whole.report);
                EXPECT_EQ(told.replacedBytes, whole.replacedBytes);
            }
        }
    }
}

// Unmarked input in a UTF-8 code page that is GB18030 reads as the window
// reads it in GB18030 (or GBK where the system lacks GB18030), however the
// reads and buffers cut it; anything else reads as UTF-8.
TEST(StreamConvertTest, GuessesGb18030FromTheFirstBytesThatAreNotAscii) {
    const std::string gb18030 = platform::Gb18030CodePage();
    const std::string ascii(300, 'a');
    // readAs is the encoding the stream has to report and the one the window is told to use.
    // replaced counts input bytes that do not decode: FF FE FF behind ASCII text gives 3, while at
    // the very start of a file FF FE is a mark.
    const struct {
        const char* what;
        std::string file;
        std::string readAs;
        std::uint64_t replaced;
    } files[] = {
        {"GBK", "#EXTM3U\n#EXTINF:-1," + kGbNames + "\nhttp://a/1\n", gb18030, 0},
        {"UTF-8", "#EXTM3U\n#EXTINF:-1," + kUtf8Names + "\nhttp://a/1\n", "UTF-8", 0},
        {"GBK after ASCII longer than a buffer",
         "#EXTM3U\n#EXTINF:-1," + ascii + "\nhttp://a/1\n#EXTINF:-1," + kGbNames + "\nhttp://a/2\n",
         gb18030, 0},
        {"neither", "#EXTM3U\n#EXTINF:-1,\xFF\xFE\xFF\nhttp://a/1\n", "UTF-8", 3},
        {"a mark wins", "\xFF\xFE" + Utf16Le(u"#EXTM3U\n#EXTINF:-1,湖南\nhttp://a/1\n"), "UTF-16LE",
         0},
    };
    const cli::Encodings encodings[] = {{"UTF-8", "UTF-8", true}, {"UTF-8", "UTF-16LE", true}};
    const struct {
        std::size_t piece, buffer;
    } splits[] = {{1, 4}, {3, 5}, {7, 16}, {1 << 20, 1 << 20}};
    for (const auto& f : files) {
        for (const cli::Encodings& e : encodings) {
            for (const TTargetFormat target : {tfTxt, tfDpl}) {
                // The window gets the expected encoding outright and no guess, so a wrong guess by
                // the stream shows up as different bytes too.
                const Outcome expected = ByWindow(f.file, target, {f.readAs, e.output}, rdExtended);
                for (const auto& split : splits) {
                    SCOPED_TRACE(std::string(f.what) + " to " + e.output + ", target " +
                                 std::to_string(target) + ", reads of " +
                                 std::to_string(split.piece) + " into " +
                                 std::to_string(split.buffer));
                    cli::MemorySource source(f.file, split.piece);
                    cli::MemorySink sink;
                    const cli::StreamOutcome outcome =
                        cli::ConvertStream(source, sink, target, e, rdExtended, split.buffer);
                    EXPECT_EQ(sink.Bytes(), expected.bytes);
                    EXPECT_EQ(outcome.inputEncoding, f.readAs);
                    EXPECT_EQ(outcome.guessedGb18030, f.readAs == gb18030);
                    EXPECT_EQ(outcome.replacedBytes, f.replaced);
                }
            }
        }
    }
}

// The guess looks one buffer's length past the first byte that is not
// ASCII: GBK further on is replaced and counted, as without the guess.
TEST(StreamConvertTest, TheGb18030GuessLooksOneBufferAhead) {
    // The first byte that is not ASCII is at offset 19 and the GBK names start at offset 67. That
    // is 48 bytes further on and out of reach for the buffer of 32 used below.
    const std::string file = "#EXTM3U\n#EXTINF:-1," + kUtf8Names + "\nhttp://a/1\n#EXTINF:-1," +
                             kGbNames + "\nhttp://a/2\n";
    for (const bool guess : {false, true}) {
        cli::MemorySource source(file, 1 << 20);
        cli::MemorySink sink;
        const cli::StreamOutcome outcome =
            cli::ConvertStream(source, sink, tfTxt, {"UTF-8", "UTF-8", guess}, rdExtended, 32);
        EXPECT_EQ(sink.Bytes(), ByWindow(file, tfTxt, {"UTF-8", "UTF-8"}, rdExtended).bytes);
        EXPECT_EQ(outcome.inputEncoding, "UTF-8");
        EXPECT_FALSE(outcome.guessedGb18030);
        // The GBK names hold 16 bytes that are not ASCII, but C6 B5 among them happens to be a
        // valid two-byte UTF-8 character, which leaves 14 to replace.
        EXPECT_EQ(outcome.replacedBytes, 14u);
    }
}

// A line the engine keeps (a name waiting for its address, a DPL file line
// waiting for its title) or writes out is held once, in the decoded form,
// not copied for the result as well.
TEST(StreamConvertTest, ALongLineIsHeldOnce) {
    // Larger than the blocks the C library keeps for reuse once freed.
    const std::size_t length = std::size_t{64} << 20;
    const struct {
        const char* what;
        std::string before, after;  // the line's neighbours
        TTargetFormat target;
        cli::Encodings encodings;
        std::size_t unit;  // bytes a character of the line takes decoded
    } cases[] = {
        {"M3U name", "#EXTM3U\n#EXTINF:-1,", "\nx\n", tfDpl, {"UTF-8", "UTF-8"}, 1},
        {"DPL file line", "DAUMPLAYLIST\n1*file*", "\n1*title*A\n", tfTxt, {"UTF-8", "UTF-8"}, 1},
        {"M3U address through UTF-16",
         "#EXTM3U\n#EXTINF:-1,A\n",
         "\n",
         tfTxt,
         {"UTF-8", "GB18030"},
         2},
    };
    // Only the output encoding is tested for a converter, as the input is UTF-8 in each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!SystemConverts(c.encodings.output)) {
            continue;
        }
        const std::string file = c.before + std::string(length, 'a') + c.after;
        cli::MemorySource source(file, std::size_t{1} << 20);
        cli::CountingSink sink;
        // Runs anew for each case, or the peak of an earlier case would hide this one's. The
        // second test catches systems that accept the write but do not show the field.
        if (!ResetPeakMemory() || MemoryFigure("VmHWM:") == 0) {
            GTEST_SKIP() << "the system does not tell the peak memory";
        }
        // Taken after the file and the source exist, so their memory belongs to the starting
        // figure and only what the conversion adds is measured.
        const std::size_t before = MemoryFigure("VmRSS:");
        cli::ConvertStream(source, sink, c.target, c.encodings);
        // Makes sure the long line really went through; a conversion that dropped it would pass
        // the memory check for the wrong reason.
        EXPECT_GT(sink.Count(), length);
        const std::size_t copy = length * c.unit;
        // The limit lies between one copy and two. With one byte a character a copy is 64 MiB and
        // the limit 96 MiB, so a second copy would reach 128 MiB and fail; with two bytes the
        // figures are 128 and 192 MiB.
        EXPECT_LT(MemoryFigure("VmHWM:") - before, copy * 3 / 2) << "one copy is " << copy;
    }
}

TEST(StreamConvertTest, ReportsKindAndSkippedEntryLines) {
    // The first entry line carries an attribute and is the one counted as skipped. Its address
    // goes with it, so only B reaches the output, behind the UTF-8 mark.
    cli::MemorySource source("#EXTM3U\n#EXTINF:-1 tvg-id=\"1\",A\na\n#EXTINF:-1,B\nb\n", 7);
    cli::MemorySink sink;
    const cli::StreamOutcome outcome = cli::ConvertStream(source, sink, tfTxt, {"UTF-8", "UTF-8"});
    EXPECT_EQ(outcome.kind, skM3u);
    EXPECT_EQ(outcome.skippedEntryLines, 1u);
    EXPECT_EQ(sink.Bytes(),
              "\xEF\xBB\xBF"
              "B,b\r\n");
}

TEST(StreamConvertTest, UnknownCodePageFailsBeforeReading) {
    cli::MemorySource source("#EXTM3U\n", 1);
    cli::MemorySink sink;
    // One call has an unknown input name and the other an unknown output name, so each side has to
    // be checked for itself.
    EXPECT_THROW(cli::ConvertStream(source, sink, tfTxt, {"no-such-page", "UTF-8"}),
                 std::invalid_argument);
    EXPECT_THROW(cli::ConvertStream(source, sink, tfTxt, {"UTF-8", "no-such-page"}),
                 std::invalid_argument);
    char byte;
    EXPECT_EQ(source.Read(&byte, 1), 1u);
}

}  // namespace
