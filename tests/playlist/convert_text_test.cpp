#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "playlist/ConvertText.h"
#include "test_text.h"
#include "text/Utf16Units.h"

using namespace playlist;

namespace {

struct Outcome {
    std::string text;
    bool notice = false;
    std::optional<std::ptrdiff_t> failedAt;
    bool limited = false;
    bool operator==(const Outcome&) const = default;
};

// The window reads the source pane's UTF-8 and writes the result pane's
// UTF-8 straight away; that must be the UTF-16 conversion, byte for byte.
// With `flushBytes`, the result is handed on in pieces of about that size, as
// the window hands it to the result pane, and the limit still counts it all.
Outcome ViaUtf8(const std::string& source, TTargetFormat target, std::size_t limit,
                std::optional<std::size_t> flushBytes = std::nullopt) {
    Outcome o;
    std::string flushed;
    Utf8ResultText result =
        flushBytes
            ? Utf8ResultText(
                  limit, [&flushed](std::string_view piece) { flushed.append(piece); }, *flushBytes)
            : Utf8ResultText(limit);
    try {
        o.notice = ConvertText(std::string_view(source), target, result);
    } catch (const EStringListError& e) {
        o.failedAt = e.Index();
    } catch (const text::TooLargeError&) {
        o.limited = true;
    }
    result.Flush();
    o.text = flushed + result.Text();
    return o;
}

// The UTF-16 conversion, its result cut as a pane of `limit` units takes it:
// whole lines while they fit, and nothing of the engine's outcome once one
// does not.
Outcome ViaUtf16(const std::u16string& source, TTargetFormat target, std::size_t limit) {
    Outcome o;
    TStringList result;
    try {
        o.notice = ConvertPlaylist(source, target, result);
    } catch (const EStringListError& e) {
        o.failedAt = e.Index();
    }
    std::size_t units = 0;
    for (std::ptrdiff_t i = 0; i < result.Count(); ++i) {
        units += result[i].size() + 2;
        if (units > limit) {
            return {o.text, false, std::nullopt, true};
        }
        o.text += Utf8Of(result[i]) + "\r\n";
    }
    return o;
}

TEST(ConvertTextTest, Utf8GivesTheUtf16ResultByteForByte) {
    const std::u16string sources[] = {
        CrLfText(
            {u"#EXTM3U", u"#EXTINF:-1,央视一套", u"http://a/1", u"#EXTINF:-1,\U0001F4FA B", u"b"}),
        CrLfText({u"DAUMPLAYLIST", u"1*file*a", u"1*title*A", u"abcd\U0001F4FAxy", u"2*title*B"}),
        CrLfText({u"#EXTM3U", u"#EXTINF:-1,Late"}),
        CrLfText({u"DAUMPLAYLIST*title*X"}),
        u"#EXTM3U\n#EXTINF:-1,A\n\raddr\r#EXTINF:-1,B\r\nb",
        std::u16string(u"#EXTM3U\r\n#EXTINF:-1,A\r\na\0#EXTINF:-1,B\r\n", 34),
        u"",
        u"News,addr1\r\n",
    };
    for (const std::u16string& source : sources) {
        const std::string utf8 = Utf8Of(source);
        for (const int target : {0, 1, 2, 3}) {
            const auto format = static_cast<TTargetFormat>(target);
            // No limit, and limits that cut the result after 0 and 2 units and
            // just after a character beyond U+FFFF.
            for (const std::size_t limit : {std::size_t(-1), std::size_t{0}, std::size_t{2},
                                            std::size_t{20}, std::size_t{29}, std::size_t{30}}) {
                SCOPED_TRACE(utf8 + " to " + std::to_string(target) + ", limit " +
                             std::to_string(limit));
                const Outcome expected = ViaUtf16(source, format, limit);
                EXPECT_EQ(ViaUtf8(utf8, format, limit), expected);
                for (const std::size_t flushBytes : {1, 12}) {
                    EXPECT_EQ(ViaUtf8(utf8, format, limit, flushBytes), expected);
                }
            }
        }
    }
}

TEST(ConvertTextTest, Utf16UnitsCountsEveryLength) {
    // Characters of one to four bytes, in blocks of sixteen bytes, runs of
    // blocks counted together and the tails after them: every prefix that
    // ends between two characters.
    const std::u16string characters[] = {u"a", u"é", u"中", u"\U0001F600", u"\U0010FFFF", u"€"};
    std::string utf8;
    std::size_t units = 0;
    for (std::size_t length = 0; length < 6000; ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(text::Utf16Units(utf8), units);
        const std::u16string& next = characters[length % std::size(characters)];
        utf8 += Utf8Of(next);
        units += next.size();
    }
}

}  // namespace
