#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

using platform::FileBytesFromText;
using platform::TextFromFileBytes;

namespace {

using namespace std::string_literals;

// Shows UTF-16 text in failure messages as code units.
std::string Units(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

const std::u16string kLoneSurrogate{static_cast<char16_t>(0xD800)};

struct DecodeCase {
    const char* name;
    std::string bytes;
    const char* codePage;
    std::u16string expected;
};

TEST(TextFromFileBytes, DecodesMarksCodePagesAndLineBreaks) {
    const DecodeCase cases[] = {
        // A mark wins over the code page.
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9 \xE4\xB8\xAD",
         "windows-1252", u"Café 中"},
        {"UTF-8 mark only", "\xEF\xBB\xBF", "GBK", u""},
        {"UTF-8 mark twice keeps the second",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "UTF-8", u"\uFEFFa"},
        {"UTF-16 LE mark",
         "\xFF\xFE"
         "A\0\x2D\x4E"s,
         "windows-1252", u"A中"},
        {"UTF-16 BE mark",
         "\xFE\xFF"
         "\0A\x4E\x2D"s,
         "windows-1252", u"A中"},
        {"UTF-16 LE mark only", "\xFF\xFE", "UTF-8", u""},
        {"UTF-16 BE mark only", "\xFE\xFF", "UTF-8", u""},
        // Read as UTF-32 this would be "A"; as UTF-16 it starts with a NUL.
        {"FF FE 00 00 is UTF-16 LE",
         "\xFF\xFE\0\0"
         "A\0\0\0"s,
         "UTF-8", u""},
        {"UTF-16 LE odd last byte dropped",
         "\xFF\xFE"
         "A\0B"s,
         "UTF-8", u"A"},
        {"UTF-16 BE odd last byte dropped",
         "\xFE\xFF"
         "\0A\0B\0"s,
         "UTF-8", u"AB"},
        {"UTF-16 unpaired surrogate kept",
         "\xFF\xFE"
         "\x00\xD8"
         "A\0"s,
         "UTF-8", kLoneSurrogate + u"A"},
        {"UTF-16 line breaks",
         "\xFE\xFF"
         "\0a\0\n\0b\0\r"s,
         "UTF-8", u"a\r\nb\r\n"},

        {"empty file", "", "UTF-8", u""},
        {"windows-1252", "Caf\xE9", "windows-1252", u"Café"},
        {"unmarked UTF-8 in windows-1252 is garbled", "Caf\xC3\xA9", "windows-1252", u"CafÃ©"},
        {"unmarked UTF-8 in UTF-8", "Caf\xC3\xA9", "UTF-8", u"Café"},
        {"GBK",
         "\xD6\xD0\xCE\xC4"
         "1",
         "GBK", u"中文1"},
        {"GB18030 four-byte character", "\xD6\xD0\x94\x39\xFC\x36", "GB18030", u"中😀"},
        {"code page alias", "Caf\xE9", "cp1252", u"Café"},
        {"invalid UTF-8 without a mark is replaced",
         "a\xFF"
         "b",
         "UTF-8", u"a\uFFFDb"},
        {"truncated GBK is replaced", "a\xD6", "GBK", u"a\uFFFD"},

        {"lone LF", "a\nb", "UTF-8", u"a\r\nb"},
        {"lone CR", "a\rb", "UTF-8", u"a\r\nb"},
        {"CR LF kept", "a\r\nb\r\n", "UTF-8", u"a\r\nb\r\n"},
        {"LF CR is two breaks", "a\n\rb", "UTF-8", u"a\r\n\r\nb"},
        {"CR CR LF is two breaks", "a\r\r\nb", "UTF-8", u"a\r\n\r\nb"},
        {"breaks at both ends", "\na\r", "UTF-8", u"\r\na\r\n"},
        {"NUL ends the text", "ab\0cd\n"s, "UTF-8", u"ab"},
        {"NUL right after CR", "a\r\0\nb"s, "UTF-8", u"a\r\n"},
        {"NUL first", "\0abc"s, "windows-1252", u""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = TextFromFileBytes(c.bytes, c.codePage);
        EXPECT_EQ(text, c.expected) << Units(text);
    }
}

TEST(TextFromFileBytes, RejectsBrokenMarkedText) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 invalid byte",
         "\xEF\xBB\xBF"
         "a\xFF"
         "b"},
        {"UTF-8 cut-off sequence",
         "\xEF\xBB\xBF"
         "a\xE4\xB8"},
        {"UTF-8 encoded surrogate",
         "\xEF\xBB\xBF"
         "\xED\xA0\x80"},
        {"UTF-8 overlong form",
         "\xEF\xBB\xBF"
         "\xC0\xAF"},
        {"UTF-16 LE mark and one byte",
         "\xFF\xFE"
         "A"},
        {"UTF-16 BE mark and one byte",
         "\xFE\xFF"
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TextFromFileBytes(c.bytes, "windows-1252");
            ADD_FAILURE() << "no exception";
        } catch (const platform::EEncodingError& e) {
            EXPECT_STREQ(e.what(),
                         "No mapping for the Unicode character exists in the target multi-byte "
                         "code page");
        }
    }
}

TEST(TextEncoding, UnknownCodePageIsRejected) {
    EXPECT_THROW(TextFromFileBytes("abc", "no-such-code-page"), std::invalid_argument);
    EXPECT_THROW(FileBytesFromText(u"abc", "no-such-code-page"), std::invalid_argument);
    EXPECT_THROW(FileBytesFromText(u"abc", ""), std::invalid_argument);
}

struct EncodeCase {
    const char* name;
    std::u16string text;
    const char* codePage;
    std::string expected;
};

TEST(FileBytesFromText, EncodesInTheCodePageWithMarksOnlyForUnicode) {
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

TEST(SystemCodePage, FallsBackToUtf8ForTheCLocale) {
    const std::string& codePage = platform::SystemCodePage();
    EXPECT_EQ(&codePage, &platform::SystemCodePage());
    EXPECT_NO_THROW(FileBytesFromText(u"a", codePage)) << codePage;

    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        EXPECT_EQ(codePage, "UTF-8");
    }
}

}  // namespace
