/*
 * Checks the same conversion interface where Windows, or Wine, supplies the code pages. Tables
 * pair code page names with exact bytes, and SystemConverts lets a test pass over a page the
 * system lacks. The whole-buffer functions handle marks and line ends, while the streaming classes
 * are tested for state carried between pieces and for the count of replaced bytes. The last tests
 * tie the default code page to GetACP and check the wording of system error messages.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "support/InPieces.h"
#include "support/SystemConverts.h"

using platform::FileBytesFromText;
using platform::TextDecoder;
using platform::TextEncoder;
using platform::TextFromFileBytes;

namespace {

// Uses a new decoder for each call, so no state leaks between piece sizes. The count is fetched
// after the last piece, when a cut-off character at the end has been counted too.
std::u16string DecodeInPieces(std::string_view bytes, const std::string& codePage,
                              std::size_t piece, std::uint64_t* replaced = nullptr) {
    TextDecoder decoder(codePage);
    std::u16string text;
    InPieces(bytes, piece,
             [&](std::string_view part, bool last) { decoder.Decode(part, last, text); });
    if (replaced != nullptr) {
        *replaced = decoder.Replaced();
    }
    return text;
}

}  // namespace

// Names as the other systems' converters know them reach the same code page.
TEST(CodePages, NamesReachTheSystemsCodePages) {
    // The UTF-16 bytes are built with an explicit length of 4 because they contain zeros, at which
    // a plain literal would end.
    const struct {
        const char* name;
        std::u16string text;
        std::string bytes;  // after the mark
        std::string_view mark;
    } cases[] = {
        {"windows-1252", u"Café€", "Caf\xE9\x80", ""},
        {"CP1252", u"Café", "Caf\xE9", ""},
        {"1251", u"Дом", "\xC4\xEE\xEC", ""},
        {"ISO-8859-15", u"€", "\xA4", ""},
        {"KOI8-R", u"Дом", "\xE4\xCF\xCD", ""},
        {"GBK", u"中文", "\xD6\xD0\xCE\xC4", ""},
        {"Shift_JIS", u"日本", "\x93\xFA\x96\x7B", ""},
        {"Big5", u"中", "\xA4\xA4", ""},
        {"utf8", u"中😀", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xEF\xBB\xBF"},
        {"UTF-16LE", u"a中", std::string("a\0\x2D\x4E", 4), "\xFF\xFE"},
        {"UTF-16BE", u"a中", std::string("\0a\x4E\x2D", 4), "\xFE\xFF"},
        {"GB18030", u"中😀", "\xD6\xD0\x94\x39\xFC\x36", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing page is accepted only for GB18030; any other name that the system cannot
        // convert fails the test.
        if (!SystemConverts(c.name)) {
            EXPECT_EQ(std::string_view(c.name), "GB18030") << "only Wine lacks a code page";
            continue;
        }
        const std::string& bytes = c.bytes;
        EXPECT_EQ(FileBytesFromText(c.text, c.name), std::string(c.mark) + bytes);
        std::u16string text;
        // The decoder receives the bytes without the mark, so the name alone has to select the
        // conversion.
        TextDecoder(c.name).Decode(bytes, true, text);
        EXPECT_EQ(text, c.text);
    }
    // The last two names look like known families but have numbers that name no code page, so
    // matching the prefix is not enough.
    for (const char* unknown : {"", "no-such-code-page", "windows-99999", "ISO-8859-99"}) {
        EXPECT_THROW(TextEncoder{unknown}, std::invalid_argument) << unknown;
        EXPECT_THROW(TextDecoder{unknown}, std::invalid_argument) << unknown;
    }
}

// What a code page cannot hold becomes its substitute (best fit allowed);
// encoding never fails.
TEST(CodePages, EncodingSubstitutesAndNeverFails) {
    const std::u16string lone(1, u'\xD800');
    // The substitute here is a question mark, where the tests in text_encoding_test.cpp expect
    // 0x1A for the same text.
    EXPECT_EQ(FileBytesFromText(u"a中b", "windows-1252"), "a?b");
    EXPECT_EQ(FileBytesFromText(u"a" + lone + u"b", "UTF-8"),
              "\xEF\xBB\xBF"
              "a\xEF\xBF\xBD"
              "b");
    // Six bytes: the mark FF FE, 61 00 for the letter, and FD FF, which is U+FFFD in little-endian
    // order. The explicit length keeps the zero byte.
    EXPECT_EQ(FileBytesFromText(u"a" + lone, "UTF-16LE"), std::string("\xFF\xFE"
                                                                      "a\0\xFD\xFF",
                                                                      6));
    EXPECT_EQ(FileBytesFromText(u"a" + lone, "windows-1252"), "a?");
    // A pair cut between two pieces is still one character.
    TextEncoder encoder("UTF-8");
    std::string bytes;
    // D83D ends a piece that is not the last, so the encoder must hold it back instead of
    // replacing it. DE00 then completes U+1F600, which is F0 9F 98 80. No mark appears because
    // FileBytesFromText adds it, not the encoder.
    encoder.Encode(u"\xD83D", false, bytes);
    encoder.Encode(u"\xDE00", true, bytes);
    EXPECT_EQ(bytes, "\xF0\x9F\x98\x80");
}

// A character cut between two pieces decodes as in one piece, and what does
// not decode is counted.
TEST(CodePages, PiecesDecodeAsTheWholeAndCountWhatIsReplaced) {
    // Counts are in bytes. In the UTF-8 case, FF counts 1 and the cut-off E4 B8 counts 2, giving
    // 3. In the UTF-16BE case, D83D DE00 is a valid pair and the final DC00 has no partner, giving
    // 2.
    const struct {
        const char* codePage;
        std::string bytes;
        std::uint64_t replaced;
    } cases[] = {
        {"GBK",
         "a\xD6\xD0\xCE\xC4"
         "b",
         0},
        {"Shift_JIS",
         "\x93\xFA\x96\x7B"
         "x",
         0},
        {"UTF-8", "a\xE4\xB8\xAD\xF0\x9F\x98\x80", 0},
        {"UTF-8",
         "a\xFF"
         "b\xE4\xB8",
         3},
        {"UTF-16BE", std::string("\0a\xD8\x3D\xDE\x00\xDC\x00", 8), 2},
        {"GB18030", "\xD6\xD0\x94\x39\xFC\x36", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.bytes);
        if (!SystemConverts(c.codePage)) {
            continue;
        }
        std::uint64_t replaced = 0;
        // A piece as long as the input means one call, which gives the reference for the smaller
        // pieces below.
        const std::u16string whole = DecodeInPieces(c.bytes, c.codePage, c.bytes.size(), &replaced);
        EXPECT_EQ(replaced, c.replaced);
        for (std::size_t piece = 1; piece < c.bytes.size(); ++piece) {
            EXPECT_EQ(DecodeInPieces(c.bytes, c.codePage, piece), whole) << "pieces of " << piece;
        }
    }
    // The UTF-8 mark overrides the given windows-1252, and the FF after it is not valid UTF-8. For
    // marked input this function throws instead of replacing.
    EXPECT_THROW(TextFromFileBytes("\xEF\xBB\xBF"
                                   "a\xFF",
                                   "windows-1252"),
                 platform::DecodeError);
}

TEST(CodePages, TheSystemCodePageIsTheAnsiCodePage) {
    // The expected name follows from the number: 1252 gives "windows-1252", while CP_UTF8 gives
    // "UTF-8" and not a numbered name.
    const UINT acp = ::GetACP();
    EXPECT_EQ(platform::SystemCodePage(),
              acp == CP_UTF8 ? std::string("UTF-8") : "windows-" + std::to_string(acp));
    EXPECT_EQ(platform::IsUtf8(platform::SystemCodePage()), acp == CP_UTF8);
    EXPECT_TRUE(platform::IsUtf8("utf-8"));
    // Unmarked bytes read in it, and written back the same.
    const std::string bytes = "News,http://a/1\r\n";
    // The bytes are plain ASCII, so the test does not depend on which ANSI code page is set. With
    // UTF-8 the 17 bytes come back as 20, because writing adds a mark that the input did not have.
    EXPECT_EQ(FileBytesFromText(TextFromFileBytes(bytes, platform::SystemCodePage()),
                                platform::SystemCodePage()),
              acp == CP_UTF8 ? "\xEF\xBB\xBF" + bytes : bytes);
}

TEST(CodePages, SystemErrorTextsAreTrimmed) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        const std::string text = platform::SystemErrorText(static_cast<int>(error));
        // Must stop the test on failure, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        const char last = text.back();
        EXPECT_TRUE(last != '.' && last != ' ' && last != '\n' && last != '\r') << text;
    }
    const platform::FileError error(platform::FileOp::kOpen, L"C:\\lists\\中文.m3u",
                                    ERROR_FILE_NOT_FOUND);
    // The wide path has to appear in the narrow message with its Chinese characters intact. The
    // message ends with the trimmed system text, so it has no final full stop.
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"C:\\lists\\中文.m3u\". " +
                                             platform::SystemErrorText(ERROR_FILE_NOT_FOUND));
}
