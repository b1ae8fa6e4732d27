/*
 * Two tables of raw bytes feed the decoding tests: one pairs them with a code page and the exact
 * UTF-16 text they give, the other lists marked bytes that have only a name and no expected text.
 * In the expected texts one leading mark is gone, each line break is CR LF and nothing follows the
 * first NUL. Units() spells such text in hex, so that a mismatch in invisible or unpaired units
 * can be read.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

// Files' bytes and the pane text they give, shared by the tests of the
// whole-buffer, piecewise and file paths, which must all agree.

struct PaneTextCase {
    const char* name;
    // May hold NULs, so its size() counts and not a terminator. Cases with a NUL need the s suffix
    // on their literal: without it the string would end at the first \0.
    std::string bytes;
    // Decides only for bytes without a mark; with one it may even name no known encoding.
    const char* codePage;
    // Counted in UTF-16 units, so a character beyond U+FFFF takes two: 94 39 FC 36 in GB18030 is
    // expected as the surrogate pair of U+1F600.
    std::u16string expected;
};

inline std::vector<PaneTextCase> PaneTextCases() {
    using namespace std::string_literals;
    const std::u16string loneSurrogate{static_cast<char16_t>(0xD800)};
    // Literals are split where a hex escape meets a letter that is also a hex digit: "\xBF" and
    // "Caf" in one piece would be read as a single escape. CR directly followed by LF is one
    // break, so "a\r\r\nb" and "a\n\rb" both have two. In "a\r\0\nb" the CR alone gives CR LF, and
    // the NUL then hides the LF.
    return {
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
        {"UTF-8 mark with an unknown code page",
         "\xEF\xBB\xBF"
         "a",
         "no-such-code-page", u"a"},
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
         "UTF-8", loneSurrogate + u"A"},
        {"UTF-16 line breaks",
         "\xFE\xFF"
         "\0a\0\n\0b\0\r\0\r\0\n"s,
         "UTF-8", u"a\r\nb\r\n\r\n"},
        {"UTF-16 NUL ends the text",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         "UTF-8", u"a"},

        {"empty file", "", "UTF-8", u""},
        {"start of a UTF-8 mark only", "\xEF\xBB", "windows-1252", u"ï»"},
        {"start of a UTF-16 mark only", "\xFF", "windows-1252", u"ÿ"},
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
        {"code page only iconv knows", "\xB2\xB5\n", "ARMSCII-8", u"Աբ\r\n"},
        {"undecodable byte in an iconv code page",
         "a\x98"
         "b",
         "RK1048", u"a\uFFFDb"},

        {"lone LF", "a\nb", "UTF-8", u"a\r\nb"},
        {"lone CR", "a\rb", "UTF-8", u"a\r\nb"},
        {"CR LF kept", "a\r\nb\r\n", "UTF-8", u"a\r\nb\r\n"},
        {"LF CR is two breaks", "a\n\rb", "UTF-8", u"a\r\n\r\nb"},
        {"CR CR LF is two breaks", "a\r\r\nb", "UTF-8", u"a\r\n\r\nb"},
        {"breaks at both ends", "\na\r", "UTF-8", u"\r\na\r\n"},
        {"NUL ends the text", "ab\0cd\n"s, "UTF-8", u"ab"},
        {"NUL right after CR", "a\r\0\nb"s, "UTF-8", u"a\r\n"},
        {"NUL first", "\0abc"s, "windows-1252", u""},
        {"invalid bytes after a NUL without a mark", "a\0\xFF"s, "UTF-8", u"a"},
    };
}

// Marked files whose bytes break the mark's promise.
inline std::vector<std::pair<const char*, std::string>> BrokenMarkedFiles() {
    using namespace std::string_literals;
    // A UTF-16 mark and one byte holds no whole unit, whereas FF FE 41 00 42 in the table above
    // gives "A" and loses only its last byte. A NUL does not excuse what follows it here: 61 00 FF
    // is fine unmarked but broken after a UTF-8 mark. ED A0 80 would decode to the surrogate D800,
    // and C0 AF to 2F, which fits in one byte.
    return {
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
        {"UTF-8 invalid byte after a NUL",
         "\xEF\xBB\xBF"
         "a\0\xFF"s},
        {"UTF-16 LE mark and one byte",
         "\xFF\xFE"
         "A"},
        {"UTF-16 BE mark and one byte",
         "\xFE\xFF"
         "A"},
    };
}

// Shows UTF-16 text in failure messages as code units.
inline std::string Units(const std::u16string& text) {
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    for (const char16_t c : text) {
        // Highest four bits first, with leading zeros kept: 0x4E2D gives 4E2D and a line feed
        // gives 000A.
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kHex[(c >> shift) & 0xF];
        }
        // Follows the last unit too, so "A" becomes "0041 " and empty text stays empty.
        out += ' ';
    }
    return out;
}
