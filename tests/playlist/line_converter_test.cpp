/*
 * Checks that a playlist converted line by line gives what ConvertPlaylist gives for the whole
 * text. ByWholeText makes the expected Result, ByPieces runs the same source through LineConverter
 * in UTF-16 units or UTF-8 bytes, and the two are compared as UTF-8. Further tests join converters
 * that each read a part of one list, fix the five-unit address rule and the count of inexact entry
 * lines, tell the converter its source kind, and send a large result to several sinks. Lines must
 * be fed in order, with Finish after the last one wherever the output is compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/ConvertText.h"
#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"
#include "support/FeedInPieces.h"
#include "test_text.h"
#include "text/PaneCapacity.h"

using namespace playlist;

namespace {

// Equality covers the three fields together, so a run with the right text but another notice or
// another failing index still counts as different.
struct Result {
    std::string text;  // UTF-8, every line followed by CR LF
    bool notice = false;
    std::optional<std::ptrdiff_t> failedAt;
    bool operator==(const Result&) const = default;
};

// Without a reading the three-argument ConvertPlaylist is called, so its default is held against
// the rdExact that ByPieces defaults to. The list is read after an EStringListError too, so
// whatever lines it holds by then are compared as well.
Result ByWholeText(std::u16string_view source, TTargetFormat target,
                   std::optional<TReading> reading = std::nullopt) {
    Result r;
    TStringList list;
    try {
        r.notice = reading ? ConvertPlaylist(source, target, list, *reading)
                           : ConvertPlaylist(source, target, list);
    } catch (const EStringListError& e) {
        r.failedAt = e.Index();
    }
    r.text = Utf8Of(list.Text());
    return r;
}

// The source arrives `piece` units at a time; the splitter's buffer is
// compacted between pieces, which moves the text under any line view kept
// without Detach().
template <typename CharT>
Result ByPieces(std::basic_string_view<CharT> source, TTargetFormat target, std::size_t piece,
                TReading reading = rdExact) {
    Result r;
    LineConverter<CharT> converter(target, reading);
    std::basic_string<CharT> out;
    // One call stands for one line, which may come as several pieces; they are joined in order and
    // the break is added once, at the end.
    const auto sink = [&out](auto... pieces) {
        ((out += pieces), ...);
        out += CharT('\r');
        out += CharT('\n');
    };
    FeedInPieces(converter, source, piece, sink);
    try {
        // Finish gets the sink as well, since output may still be due after the last line. The
        // text is taken below whether it throws or not.
        r.notice = converter.Finish(sink);
    } catch (const EStringListError& e) {
        r.failedAt = e.Index();
    }
    // Output in char is UTF-8 already. Only the UTF-16 output is converted, so that both can be
    // held against one expected Result.
    if constexpr (sizeof(CharT) == 1) {
        r.text = out;
    } else {
        r.text = Utf8Of(out);
    }
    return r;
}

TEST(LineConverterTest, UnitsAndPiecesGiveTheWholeTextResult) {
    // The explicit lengths keep the NUL inside the string, where a conversion from the plain
    // literal would stop at it: length 8 takes the NUL and the seven units of #EXTM3U.
    const std::u16string sources[] = {
        CrLfText({u"#EXTM3U", u"#EXTINF:-1,央视一套", u"http://a/1", u"#EXTINF:-1,B",
                  u"#EXTINF:-1,C", u"c", u"#EXTINF:0,D", u"d"}),
        CrLfText({u"#extm3u #EXTINF:-1,H", u"h", u"#EXTINF:-1,Late"}),
        CrLfText({u"DAUMPLAYLIST", u"1*file*a*file*b", u"1*title*A", u"1*duration2*50",
                  u"2*title*B", u"12345", u"3*title*C", u"\U0001F4FA\U0001F4FA\U0001F4FAz",
                  u"4*title*D", u"abcd\U0001F4FA", u"5*title*E", u"abc\U0001F4FAxy", u"6*title*F",
                  u"ab\u00e9\u4e2d\U0001F4FAq", u"7*title*\U0001F4FA"}),
        CrLfText({u"DAUMPLAYLIST*title*X", u"1*file*a", u"1*title*A"}),
        CrLfText({u"News,addr1", u"#EXTINF:-1,A", u"a"}),
        u"#EXTM3U\n#EXTINF:-1,A\n\raddr\r#EXTINF:-1,B\r\nb",
        std::u16string(u"#EXTM3U\r\n#EXTINF:-1,A\r\na\0#EXTINF:-1,B\r\n", 34),
        std::u16string(u"\0#EXTM3U", 8),
        u"",
        u"\r\n",
    };
    for (const std::u16string& source : sources) {
        const std::string utf8 = Utf8Of(source);
        // The targets are given as numbers, four of them, so at least one is a value other than
        // tfTxt, tfM3u and tfDpl.
        for (const int target : {0, 1, 2, 3}) {
            const auto format = static_cast<TTargetFormat>(target);
            const Result expected = ByWholeText(source, format);
            // The size counts UTF-16 units or UTF-8 bytes, by the converter's CharT. At 1 a
            // surrogate pair is split, at 2 the three bytes of a Chinese character cannot arrive
            // together, and 1 << 20 is longer than each source, which so arrives at once.
            for (const std::size_t piece :
                 {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1} << 20}) {
                SCOPED_TRACE(utf8 + " to " + std::to_string(target) + " in pieces of " +
                             std::to_string(piece));
                EXPECT_EQ(ByPieces<char16_t>(source, format, piece), expected);
                EXPECT_EQ(ByPieces<char>(utf8, format, piece), expected);
            }
        }
    }
}

TEST(LineConverterTest, ExtendedReadingGivesTheSameOverUnitsAndPieces) {
    // Lone surrogate halves stand beside whole pairs here, so both unit widths must also agree on
    // the UTF-8 that comes of a broken pair.
    const std::u16string sources[] = {
        CrLfText({u"\uFEFF", u" #EXTM3U", u"#EXTINF:-1 tvg-name=\"\u3000央视\U0001F4FA\u3000\",",
                  u"#EXTVLCOPT:x", u"", u"\u00A0http://a/1\u00A0", u"http://backup/1",
                  u"#EXTINF:0, group-title=\"\xD800\", B\xDC00", u"#EXTINF:-1,C", u"c"}),
        CrLfText({u"#EXTINF:-1 tvg-name=\"A, B,Late"}),
        CrLfText({u"频道,#genre#", u"央视\U0001F4FA, 一套,http://a/1", u"junk\xD800",
                  u"\u3000B,rtmp://b"}),
        // Groups, and an entry line that goes on in the next one.
        CrLfText({u"#EXTM3U#EXTINF:-1 tvg-name=\"A\U0001F4FA", u"B\" group-title=\"G\U0001F4FA\",",
                  u"http://a", u"#EXTGRP:X", u"#EXTINF:-1,#C", u"c",
                  u"#EXTINF:-1 group-title=\"Q\",D", u"#EXTGRP:Y", u"d"}),
        CrLfText({u"G,#genre#", u"A,http://a", u",#genre#", u"#B,http://b", u" #B,http://b",
                  u"\U0001F4FA,#genre#", u"C,\"239.0.0.1:1\""}),
        CrLfText({u"DAUMPLAYLIST", u"1*file*http://a/\U0001F4FA.ts", u"1*played*0",
                  u"2*file*x\xDBFF", u"2*title*\u3000B", u"abcd\U0001F4FAxy", u"3*title*C",
                  u"4*file*http://d/"}),
        u"\r\n\r\n",
    };
    for (const std::u16string& source : sources) {
        const std::string utf8 = Utf8Of(source);
        for (const TTargetFormat target : {tfTxt, tfM3u, tfDpl}) {
            const Result expected = ByWholeText(source, target, rdExtended);
            // A piece of 3 bytes cannot hold the four UTF-8 bytes of U+1F4FA, so each such
            // character crosses from one piece into the next.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
                SCOPED_TRACE(utf8 + " to " + std::to_string(target) + " in pieces of " +
                             std::to_string(piece));
                EXPECT_EQ(ByPieces<char16_t>(source, target, piece, rdExtended), expected);
                EXPECT_EQ(ByPieces<char>(utf8, target, piece, rdExtended), expected);
            }
        }
    }
}

// A TXT list read into M3U, converted in pieces apart, each under the
// heading the lines before it leave, gives what the whole list gives: its
// lines, and its report with each piece's lines numbered on from the ones
// before. Headings that are none (a channel whose address holds the marker,
// a comment) must not count.
TEST(LineConverterTest, ATxtListInPiecesGivesWhatTheWholeListGives) {
    const std::vector<std::string> lines = {
        "A,http://a/1",
        "junk 1",
        "Sport,#genre#",
        "B,http://b/1$label",
        "junk 2",
        "",
        "# comment",
        "  #indented",
        "C,rtmp://c#http://c2",
        "D,http://d,#genre#",
        "junk 3",
        "#E,#genre#",
        " 频道 ,#GENRE#",
        "junk 4",
        "F, \"udp://@239.0.0.1:5000\"",
        "G,239.0.0.2:1$x",
        "junk 5",
        ",#genre#",
        "junk 6",
        "H,http://h",
        "junk 7",
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    std::string out;
    // One string serves every converter of this test. The separate pieces write to it too, so
    // their lines stand in the order they are fed.
    const auto sink = [&out](auto... pieces) {
        ((out += pieces), ...);
        out += "\r\n";
    };
    LineConverter<char> whole(tfM3u, rdExtended);
    for (const std::string& line : lines) {
        whole.Feed(line, sink);
    }
    whole.Finish(sink);
    // Copied here, because `out` is cleared and filled again for each division below.
    const std::string expected = out;
    // The lines from `from` to `to` as a piece's text.
    const auto textOf = [&](std::size_t from, std::size_t to) {
        std::string piece;
        // `to` itself is left out, so equal bounds give an empty piece.
        for (std::size_t i = from; i < to; ++i) {
            piece += lines[i] + "\n";
        }
        return piece;
    };
    // The first line tells the kind, so it is read before any piece.
    for (std::size_t second = 1; second <= lines.size(); ++second) {
        // `third` runs from `second` to the end, so the middle or the last piece may be empty. For
        // the 21 lines this makes 21 + 20 + ... + 1 = 231 divisions.
        for (std::size_t third = second; third <= lines.size(); ++third) {
            SCOPED_TRACE("pieces from lines " + std::to_string(second) + " and " +
                         std::to_string(third));
            out.clear();
            // Made anew for each division, since feeding and joining change its heading and
            // report.
            LineConverter<char> converter(tfM3u, rdExtended);
            for (std::size_t i = 0; i < second; ++i) {
                converter.Feed(lines[i], sink);
            }
            ASSERT_TRUE(converter.Separable());
            // The middle piece starts under the heading left by the lines already fed, as it
            // cannot see them itself.
            const std::unique_ptr<LineConverter<char>> middle =
                converter.Piece(converter.Heading());
            const std::string middleText = textOf(second, third);
            std::string_view found;
            // The last piece needs its heading before the middle one has been converted, so it is
            // looked up in the middle's text alone. With `second` 1 and `third` 3 that text ends
            // in the Sport heading, which the last piece starts under; with `third` 2 it holds
            // only "junk 1", and the heading before the middle stays in force.
            const bool headed = LineConverter<char>::LastHeading(middleText, found);
            const std::string after(headed ? found : converter.Heading());
            const std::unique_ptr<LineConverter<char>> last = converter.Piece(after);
            for (std::size_t i = second; i < lines.size(); ++i) {
                (i < third ? *middle : *last).Feed(lines[i], sink);
            }
            // Joined in list order, because the line numbers of each report go on from the lines
            // joined before. Only the first converter is finished, after both joins; the pieces
            // get no Finish of their own.
            converter.Join(*middle);
            converter.Join(*last);
            converter.Finish(sink);
            EXPECT_EQ(out, expected);
            EXPECT_EQ(converter.Report(), whole.Report());
            EXPECT_EQ(converter.Heading(), whole.Heading());
        }
    }
    // More lines are left out than the report keeps.
    EXPECT_GT(whole.Report().unreadableLines, ReadReport::kLeftOutLinesKept);
}

TEST(LineConverterTest, FiveUnitRuleCountsUtf16UnitsInUtf8) {
    // The address of a title without a file line is the line before it, less its first five UTF-16
    // units, even when the text is UTF-8. Two Chinese characters and "abc" make five units, though
    // they take nine bytes, and leave "XY". U+1F4FA counts as two, so after "abc" it ends exactly
    // at the fifth unit and leaves "xy".
    const struct {
        std::u16string lineBefore;
        std::string address;
    } cases[] = {
        {u"abcdefg", "fg"},
        {u"abcde", ""},
        {u"\u4e2d\u6587abcXY", "XY"},
        {u"abc\U0001F4FAxy", "xy"},
        // The fifth unit is the first half of a pair: the second half stays, alone.
        {u"abcd\U0001F4FAxy", "\xEF\xBF\xBDxy"},
        {u"abcd\U0001F4FA", "\xEF\xBF\xBD"},
        {u"\U0001F4FA\U0001F4FA\U0001F4FA", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const std::string line = Utf8Of(c.lineBefore);
        SCOPED_TRACE(line);
        const Result r = ByPieces<char>(
            Utf8Of(CrLfText({u"DAUMPLAYLIST", c.lineBefore, u"1*title*N"})), tfTxt, 1 << 20);
        EXPECT_EQ(r.text, "N," + c.address + "\r\n");
    }
}

TEST(LineConverterTest, CountsM3uEntryLinesNotInTheExactForm) {
    LineConverter<char> converter(tfDpl);
    const auto ignore = [](auto...) {};
    // Four of the five #EXTINF lines at a line's start or the one inside a line count as inexact:
    // the one with an attribute, the one in small letters, the one with 0 for -1, and "x#Extinf".
    // Only "#EXTINF:-1,C" has the exact form.
    for (const std::string_view line : {"#EXTM3U", "#EXTINF:-1 tvg-id=\"x\",A", "a", "#extinf:-1,B",
                                        "b", "#EXTINF:-1,C", "#EXTINF:0,D", "x#Extinf"}) {
        converter.Feed(line, ignore);
    }
    EXPECT_EQ(converter.SourceKind(), skM3u);
    EXPECT_EQ(converter.SkippedEntryLines(), 4u);
}

// Told the source's kind, the exact reading converts only a source whose
// first line agrees; the extended one reads any source as that kind.
TEST(LineConverterTest, ASourceKindToldChecksOrChoosesTheReading) {
    const std::string dpl = "DAUMPLAYLIST\n1*file*a\n1*title*A\n";
    // Holds an entry of each of two kinds, so the text that comes out shows which kind it was read
    // as: News as TXT, B as DPL.
    const std::string mixed = "News,http://n\n1*file*http://b\n1*title*B\n";
    // Empty text alone does not tell a disagreement: `mixed` told as skTxt gives none in the exact
    // reading either, yet OtherKind stays false. The header counts only for the kind being read in
    // the extended reading, so `dpl` read as skTxt has no header seen and leaves just the #EXTM3U
    // line.
    const struct {
        TReading reading;
        TSourceKind from;
        std::string source;
        std::string text;
        bool otherKind;
        bool header;
    } cases[] = {
        {rdExact, skDpl, dpl, "#EXTM3U\r\n#EXTINF:-1,A\r\na\r\n", false, true},
        {rdExact, skM3u, dpl, "", true, true},
        {rdExact, skTxt, dpl, "", true, true},
        {rdExact, skTxt, mixed, "", false, false},
        {rdExtended, skNone, mixed, "#EXTM3U\r\n#EXTINF:-1,News\r\nhttp://n\r\n", false, false},
        {rdExtended, skDpl, mixed, "#EXTM3U\r\n#EXTINF:-1,B\r\nhttp://b\r\n", false, false},
        {rdExtended, skDpl, dpl, "#EXTM3U\r\n#EXTINF:-1,A\r\na\r\n", false, true},
        {rdExtended, skTxt, dpl, "#EXTM3U\r\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " as " + std::to_string(static_cast<int>(c.from)));
        LineConverter<char> converter(tfM3u, c.reading, c.from);
        std::string out;
        const auto sink = [&out](auto... pieces) { ((out += pieces), ...), out += "\r\n"; };
        FeedInPieces(converter, std::string_view(c.source), 1 << 20, sink);
        converter.Finish(sink);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(converter.OtherKind(), c.otherKind);
        EXPECT_EQ(converter.HeaderSeen(), c.header);
    }
}

// Results far larger than the engine hands on at once, in runs of lines too
// short and too long for one hand-over, arrive whole and in order at every
// kind of sink.
TEST(LineConverterTest, LargeResultsArriveWholeAtEverySink) {
    Lines source = {u"#EXTM3U"};
    Lines expected;
    for (std::size_t i = 0; i < 4000; ++i) {
        const bool shortLines = i < 2000;
        // Short names have 0 to 2 units. Later ones have up to 96, except where i % 700 is 350: at
        // 2450, 3150 and 3850 they have 22450, 23150 and 23850 units.
        const std::size_t nameLength = shortLines ? i % 3 : i % 700 == 350 ? 20000 + i : i % 97;
        const std::u16string name(nameLength, static_cast<char16_t>(u'a' + i % 26));
        // An address has at least one unit, while a name may be empty. For i = 1 the name is "b"
        // and the address "hh", so the expected line is "b,hh".
        const std::u16string address(shortLines ? 1 + i % 2 : 10 + i % 50, u'h');
        source.push_back(u"#EXTINF:-1," + name);
        source.push_back(address);
        expected.push_back(name + u"," + address);
    }
    const std::u16string text = CrLfText(source);
    const std::string utf8 = Utf8Of(text);
    const std::string expectedText = Utf8Of(CrLfText(expected));

    TStringList list;
    ConvertPlaylist(text, tfTxt, list);
    EXPECT_EQ(LinesOf(list), expected);
    // The comparison below needs the whole expected text to fit into kPaneCapacity.
    Utf8ResultText window(text::kPaneCapacity);
    ConvertText(std::string_view(utf8), tfTxt, window);
    EXPECT_EQ(window.Text(), expectedText);
    // Pieces of 4096 are far shorter than the long names: one of 22450 units spans at least six of
    // them, so a line must be put together over many feeds.
    EXPECT_EQ(ByPieces<char>(utf8, tfTxt, 4096).text, expectedText);
    EXPECT_EQ(ByPieces<char16_t>(text, tfTxt, 4096).text, expectedText);
}

}  // namespace
