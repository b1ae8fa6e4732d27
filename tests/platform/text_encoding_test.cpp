/*
 * Pins down how file bytes become UTF-16 text and back, through one-call functions and through a
 * decoder and an encoder that take their input in pieces. The one-call tests compare against fixed
 * bytes: marks, substitutes and line ends. The tests in pieces take the result of one big call, or
 * a known count, and feed the same input in small cuts to a fresh converter, telling it which
 * piece is the last. Converters carry state from call to call, so one must not be reused for a
 * second text. The last two tests cover a text past 2^30 units and the code page taken from the
 * locale.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"
#include "support/InPieces.h"
#include "support/PaneTextCases.h"
#include "support/SystemConverts.h"

using platform::FileBytesFromText;
using platform::PaneTextDecoder;
using platform::TextDecoder;
using platform::TextEncoder;
using platform::TextFromFileBytes;

namespace {

using namespace std::string_literals;

// A high surrogate without its partner is not a character, so an encoder has to write a substitute
// for it. It is built from a number because a universal character name may not name a surrogate.
const std::u16string kLoneSurrogate{static_cast<char16_t>(0xD800)};

// The name is checked even when there is nothing to convert, as the empty bytes show. An empty
// name is an error too, not a request for a default.
TEST(TextEncoding, UnknownCodePageIsRejected) {
    EXPECT_THROW(TextFromFileBytes("abc", "no-such-code-page"), std::invalid_argument);
    EXPECT_THROW(TextFromFileBytes("", "no-such-code-page"), std::invalid_argument);
    EXPECT_THROW(FileBytesFromText(u"abc", "no-such-code-page"), std::invalid_argument);
    EXPECT_THROW(FileBytesFromText(u"abc", ""), std::invalid_argument);
    EXPECT_THROW(TextDecoder(""), std::invalid_argument);
    EXPECT_THROW(TextEncoder("no-such-code-page"), std::invalid_argument);
}

struct EncodeCase {
    const char* name;
    std::u16string text;
    const char* codePage;
    std::string expected;
};

// Non-empty text in UTF-8 or UTF-16 opens with a mark, whichever alias names the code page. Empty
// text gives an empty file, without even the mark.
TEST(FileBytesFromText, EncodesInTheCodePageWithMarksOnlyForUnicode) {
    // Literals are split after an escape such as \x1A because a hex escape swallows every hex
    // digit that follows, and "b" is one. The s suffix keeps the zero bytes: 中 is U+4E2D, so "A中"
    // is 41 00 2D 4E in little-endian order and 00 41 4E 2D in big-endian.
    const EncodeCase cases[] = {
        {"windows-1252", u"Café\r\n", "windows-1252", "Caf\xE9\r\n"},
        {"windows-1252 substitutes Chinese", u"a中b", "windows-1252",
         "a\x1A"
         "b"},
        {"GBK", u"中文", "GBK", "\xD6\xD0\xCE\xC4"},
        {"GB18030 four-byte character", u"😀", "GB18030", "\x94\x39\xFC\x36"},
        {"UTF-8 gets a mark", u"Café", "UTF-8",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9"},
        {"UTF-8 alias gets a mark", u"a", "utf8",
         "\xEF\xBB\xBF"
         "a"},
        {"UTF-16LE gets a mark", u"A中", "UTF-16LE",
         "\xFF\xFE"
         "A\0\x2D\x4E"s},
        {"UTF-16BE gets a mark", u"A中", "UTF-16BE",
         "\xFE\xFF"
         "\0A\x4E\x2D"s},
        {"empty UTF-8 text has no mark", u"", "UTF-8", ""},
        {"empty UTF-16LE text has no mark", u"", "UTF-16LE", ""},
        {"empty text in a code page only iconv knows", u"", "ARMSCII-8", ""},
        {"empty text in a stateful code page", u"", "ISO-2022-JP-3", ""},
        {"lone surrogate in UTF-8", u"a" + kLoneSurrogate + u"b", "UTF-8",
         "\xEF\xBB\xBF"
         "a\xEF\xBF\xBD"
         "b"},
        {"lone surrogate at the end", u"a" + kLoneSurrogate, "windows-1252", "a\x1A"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileBytesFromText(c.text, c.codePage), c.expected);
    }
}

TEST(FileBytesFromText, SubstitutesDefaultIgnorableCharacters) {
    // Unicode lets a renderer hide these; a code page that cannot hold them
    // must still show that something was there.
    const char16_t* const ignorables[] = {u"\uFEFF", u"\u200B", u"\u200C", u"\u200D",    u"\u200E",
                                          u"\u200F", u"\u2060", u"\uFE0F", u"\U000E0001"};
    // The substitute belongs to the code page: the control byte 1A for the two Latin ones, a
    // question mark for GBK.
    const struct {
        const char* codePage;
        const char* substitute;
    } codePages[] = {{"windows-1252", "\x1A"}, {"ISO-8859-1", "\x1A"}, {"GBK", "?"}};
    for (const auto& page : codePages) {
        // The entries are strings because U+E0001 takes two UTF-16 units; it must still give one
        // substitute, not two.
        for (const char16_t* ignorable : ignorables) {
            SCOPED_TRACE(std::string(page.codePage) + " " + Units(ignorable));
            std::u16string text = u"a";
            text.append(ignorable).append(u"b");
            EXPECT_EQ(FileBytesFromText(text, page.codePage), "a"s + page.substitute + "b");
        }
    }
    // A soft hyphen is in windows-1252 but not in GBK.
    EXPECT_EQ(FileBytesFromText(u"a\u00ADb", "GBK"), "a?b");
    // Byte AD is the soft hyphen itself here, so a rule that replaced every ignorable character
    // without asking the code page would fail.
    EXPECT_EQ(FileBytesFromText(u"a\u00ADb", "windows-1252"),
              "a\xAD"
              "b");
}

// Covers reading, writing, substitution and undecodable bytes in one row for each code page.
TEST(TextEncoding, ServesCodePagesOnlyIconvKnows) {
    const struct {
        const char* codePage;
        std::string bytes;
        std::u16string text;
        std::string undecodable;  // empty when every byte decodes
    } cases[] = {
        {"ARMSCII-8", "\xB2\xB5", u"Աբ", "\xFF"},
        {"GEORGIAN-PS", "\xC0\xC1", u"აბ", ""},
        {"KOI8-T", "\x81\xA1\xB3", u"ғӯЁ", "\x88"},
        {"PT154", "\xBA\x8D\xAA\x8C\xA8", u"әҚӘҢЁ", ""},
        {"RK1048", "\xBC\x8D\xA3\xBD\xA8\x88", u"әҚӘҢЁ€", "\x98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The bare line feed in the bytes comes back as CR LF, so decoding also settles the line
        // ends.
        EXPECT_EQ(TextFromFileBytes("x" + c.bytes + "\n", c.codePage), u"x" + c.text + u"\r\n");
        EXPECT_EQ(FileBytesFromText(u"x" + c.text, c.codePage), "x" + c.bytes);
        // Five units stand between a and b but only four characters: 中, the pair for 😀, the lone
        // surrogate and U+FEFF. Each gives one question mark.
        EXPECT_EQ(FileBytesFromText(u"a中😀" + kLoneSurrogate + u"\uFEFFb", c.codePage), "a????b");
        if (!c.undecodable.empty()) {
            EXPECT_EQ(TextFromFileBytes("a" + c.undecodable + "b", c.codePage), u"a\uFFFDb");
        }
    }
}

TEST(TextEncoding, OpensEveryCharacterSetOfTheSystemsLocales) {
    // Lines like "hy_AM ARMSCII-8": a locale and the character set its
    // CODESET reports.
    std::ifstream supported("/usr/share/i18n/SUPPORTED");
    if (!supported) {
        GTEST_SKIP() << "the C library's list of supported locales is not installed";
    }
    // Many locales share a character set; the set makes each one run once.
    std::set<std::string> charsets;
    std::string line;
    while (std::getline(supported, line)) {
        std::istringstream fields(line);
        std::string locale;
        std::string charset;
        // Comments, blank lines and lines with a single field are passed over, the last two
        // because the second extraction fails.
        if (line.starts_with('#') || !(fields >> locale >> charset)) {
            continue;
        }
        charsets.insert(charset);
    }
    // Without this, a list in another layout would leave the loop below with nothing to do and the
    // test would pass unnoticed.
    ASSERT_FALSE(charsets.empty());
    for (const std::string& charset : charsets) {
        SCOPED_TRACE(charset);
        EXPECT_NO_THROW(TextDecoder{charset});
        EXPECT_NO_THROW(TextEncoder{charset});
        // Plain ASCII must survive in each of them, and CR LF must not grow into two line ends.
        EXPECT_EQ(TextFromFileBytes("a\r\n", charset), u"a\r\n");
        EXPECT_EQ(FileBytesFromText(u"a", charset), charset == "UTF-8" ? "\xEF\xBB\xBF"
                                                                         "a"
                                                                       : "a");
    }
}

// The result of one call is the reference, so this test shows only that cutting changes nothing;
// the fixed tables above show that the result itself is right.
TEST(TextEncoding, PiecesGiveTheSameResultAsTheWhole) {
    // Characters of one to four bytes, a surrogate pair, characters each code
    // page cannot hold and unpaired surrogates.
    const std::u16string text =
        u"Aé中文😀ғ\r\nかナ" + kLoneSurrogate + u"z\U0001F600" + kLoneSurrogate + u"é€b😀";
    // The stateful ISO-2022-JP-3 is among them: its escape sequences can be cut as well as its
    // characters.
    const char* const codePages[] = {"UTF-8",  "GB18030",      "windows-1252",
                                     "KOI8-T", "EUC-JISX0213", "ISO-2022-JP-3"};
    for (const char* codePage : codePages) {
        SCOPED_TRACE(codePage);
        std::string whole;
        TextEncoder(codePage).Encode(text, true, whole);
        // Undecodable bytes and a cut-off character at the end, too.
        const std::string bytes = whole + "\xFF\x80\xA4" + whole + "\xE4\xB8";
        // Decoding garbage gives replacements, and their number and place must not depend on the
        // cuts either.
        std::u16string decoded;
        TextDecoder(codePage).Decode(bytes, true, decoded);

        // Size 1 cuts inside every surrogate pair and every multi-byte character; the larger sizes
        // move the cuts about.
        for (std::size_t size = 1; size <= 7; ++size) {
            SCOPED_TRACE("pieces of " + std::to_string(size));
            TextEncoder encoder(codePage);
            std::string encoded;
            // A piece may end in D83D, the first half of 😀. The encoder has to hold it until DE00
            // arrives, and may take it for unpaired only when another unit follows or the last
            // piece ends.
            InPieces(std::u16string_view(text), size, [&](std::u16string_view piece, bool last) {
                encoder.Encode(piece, last, encoded);
            });
            EXPECT_EQ(encoded, whole);

            TextDecoder decoder(codePage);
            std::u16string pieces;
            InPieces(std::string_view(bytes), size, [&](std::string_view piece, bool last) {
                decoder.Decode(piece, last, pieces);
            });
            EXPECT_EQ(pieces, decoded) << Units(pieces) << "\n" << Units(decoded);
        }
    }
}

// Each replacement counts the bytes it stands for, wherever the pieces were
// cut; the UTF-8 fast path counts as the converter does.
TEST(TextEncoding, DecodersCountTheBytesTheyReplace) {
    // Bytes are counted, not the U+FFFD written. In the second GB18030 row, FF and the lead byte
    // 80 at the end count one each around a valid D6 D0; in the third, the cut-off 81 30 counts
    // two. A valid character split between pieces must count nothing.
    const struct {
        const char* codePage;
        std::string bytes;
        std::uint64_t replaced;
    } cases[] = {
        {"UTF-8", "a中\xF0\x9F\x98\x80", 0},
        {"UTF-8", "\xFF", 1},
        {"UTF-8",
         "a\xC0\xAF"
         "b",
         2},
        {"UTF-8", "\xE0\x80\xBF\xED\xA0\x80", 6},
        {"UTF-8", "\xF0\x90\x80x\xE4\xB8", 5},  // a subpart of 3, a cut character of 2
        {"GB18030", "\xD6\xD0\x81\x30\x81\x30", 0},
        {"GB18030", "\xFF\xD6\xD0\x80", 2},
        {"GB18030", "a\x81\x30", 2},
        {"KOI8-T",
         "a\x88\x88"
         "b",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.bytes);
        for (std::size_t size = 1; size <= 4; ++size) {
            TextDecoder decoder(c.codePage);
            std::u16string text;
            InPieces(std::string_view(c.bytes), size,
                     [&](std::string_view piece, bool last) { decoder.Decode(piece, last, text); });
            EXPECT_EQ(decoder.Replaced(), c.replaced) << "pieces of " << size;
            // This decoder writes UTF-8 instead of UTF-16. Its output is ignored here; only its
            // count has to agree.
            if (std::string_view(c.codePage) == "UTF-8") {
                platform::Utf8Decoder utf8(false);
                std::string out;
                InPieces(std::string_view(c.bytes), size,
                         [&](std::string_view piece, bool last) { utf8.Decode(piece, last, out); });
                EXPECT_EQ(utf8.Replaced(), c.replaced) << "UTF-8 fast path, pieces of " << size;
            }
        }
    }
}

// Each character written as the substitute counts once, and so does each
// line holding one, wherever the pieces were cut.
TEST(TextEncoding, EncodersCountTheCharactersTheySubstitute) {
    const std::u16string text =
        u"中文,x\r\nok\r\n😀" + kLoneSurrogate + u"\n\r\n中\n" + kLoneSurrogate;
    const struct {
        const char* codePage;
        platform::Substitutes substituted;
    } cases[] = {
        {"windows-1252", {6, 4}},
        {"KOI8-T", {6, 4}},  // through iconv
        {"UTF-8", {2, 2}},
        {"UTF-16LE", {2, 2}},
    };
    for (const auto& c : cases) {
        // A code page this system cannot convert is passed over, not failed.
        if (!SystemConverts(c.codePage)) {
            continue;
        }
        SCOPED_TRACE(c.codePage);
        for (std::size_t size = 1; size <= 4; ++size) {
            TextEncoder encoder(c.codePage);
            std::string bytes;
            InPieces(std::u16string_view(text), size, [&](std::u16string_view piece, bool last) {
                encoder.Encode(piece, last, bytes);
            });
            EXPECT_EQ(encoder.Substituted(), c.substituted) << "pieces of " << size;
        }
    }
    // A text the code page holds whole, é included, must leave both counts as they started.
    TextEncoder clean("windows-1252");
    std::string bytes;
    clean.Encode(u"News,http://a\r\nCaf\u00e9\r\n", true, bytes);
    EXPECT_EQ(clean.Substituted(), platform::Substitutes{});
}

// Each text uses only characters its code page holds and ends its lines with CR LF. A substitute
// or a bare line feed would not read back the same.
TEST(TextEncoding, SavedTextReadsBackTheSame) {
    const struct {
        const char* codePage;
        bool marked;
        std::u16string text;
    } cases[] = {
        {"UTF-8", true, u"中文台,http://a/b\r\nCafé,http://c\r\n😀"},
        {"UTF-16LE", true, u"中文台,http://a/b\r\n😀"},
        {"UTF-16BE", true, u"中文台,http://a/b\r\n😀"},
        {"GB18030", false, u"中文台,http://a/b\r\nCafé 😀"},
        {"GBK", false, u"中文台,http://a/b\r\n"},
        {"windows-1252", false, u"Café,http://a/b\r\n"},
        {"KOI8-T", false, u"Тоҷикӣ,http://a/b\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::string bytes = FileBytesFromText(c.text, c.codePage);
        EXPECT_EQ(TextFromFileBytes(bytes, c.codePage), c.text);
        if (c.marked) {
            // The mark, not the code page given for reading, decides.
            EXPECT_EQ(TextFromFileBytes(bytes, "windows-1252"), c.text);
        }
    }
}

// Read-only zero pages that cost no memory: a text as long as needed.
class ZeroText {
  public:
    // The size is given in UTF-16 units and mapped in bytes. A failed mapping does not throw, so a
    // caller has to ask valid() before it uses view().
    explicit ZeroText(std::size_t units) : bytes_(units * sizeof(char16_t)) {
        memory_ =
            ::mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory_ != MAP_FAILED) {
            // One shared zero page per 2 MiB instead of one fault per 4 KiB.
            ::madvise(memory_, bytes_, MADV_HUGEPAGE);
        }
    }
    // The object owns its mapping; a copy would unmap the same pages a second time.
    ZeroText(const ZeroText&) = delete;
    ZeroText& operator=(const ZeroText&) = delete;
    ~ZeroText() {
        if (memory_ != MAP_FAILED) {
            ::munmap(memory_, bytes_);
        }
    }
    // mmap reports failure as MAP_FAILED, which is not a null pointer, so a null test would miss
    // it.
    bool valid() const { return memory_ != MAP_FAILED; }
    // The view points into the mapping and must not outlive this object.
    std::u16string_view view() const {
        return {static_cast<const char16_t*>(memory_), bytes_ / sizeof(char16_t)};
    }

  private:
    // Kept in bytes, as munmap needs it; view() divides by two to get units back.
    std::size_t bytes_;
    void* memory_;
};

TEST(EncodePaneText, EncodesTextsPastWhatOneConverterCallTakes) {
    // One ICU call takes less than 2^30 units.
    const std::size_t units = (std::size_t{1} << 30) + 3;
    // Three units past the limit make 1,073,741,827 units, or a little over 2 GiB of address
    // space.
    const ZeroText text(units);
    ASSERT_TRUE(text.valid());
    TextEncoder encoder("windows-1252");
    std::size_t written = 0;
    std::size_t largestPiece = 0;
    // Starts as something other than the expected zero, so the check below fails if no bytes ever
    // arrive.
    char lastByte = 'x';
    // The bytes are measured and dropped; collecting them would cost a gigabyte.
    platform::EncodePaneText(text.view(), encoder, [&](std::string_view bytes) {
        written += bytes.size();
        largestPiece = std::max(largestPiece, bytes.size());
        lastByte = bytes.back();
    });
    // U+0000 is one byte in windows-1252, so bytes and units must be equal in number.
    EXPECT_EQ(written, units);
    EXPECT_EQ(lastByte, '\0');
    // No piece may pass 4 MiB, so this text arrives in at least 257 of them.
    EXPECT_LE(largestPiece, std::size_t{4} << 20);
}

TEST(SystemCodePage, FallsBackToUtf8ForTheCLocale) {
    const std::string& codePage = platform::SystemCodePage();
    // Comparing addresses, not contents, shows that both calls hand out the same string.
    EXPECT_EQ(&codePage, &platform::SystemCodePage());
    EXPECT_NO_THROW(FileBytesFromText(u"a", codePage)) << codePage;

    std::string locale;
    // The order is that of POSIX: LC_ALL beats LC_CTYPE, which beats LANG, and an empty variable
    // counts as unset. With LC_ALL empty and LC_CTYPE set to C, the locale is C whatever LANG
    // says.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    // No variable set at all also means the C locale. Under any other locale only the checks above
    // apply.
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        EXPECT_EQ(codePage, "UTF-8");
    }
}

}  // namespace
