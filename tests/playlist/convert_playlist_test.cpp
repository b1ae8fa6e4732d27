/*
 * Runs ConvertPlaylist, without a reading argument, on small lists and compares the lines written,
 * the notice and the index of the line where it failed. Convert gathers these three into an
 * Outcome, turning EStringListError into a value, and ExpectOutcome holds it against a table row.
 * The rows fix the literal behaviour: how the first line decides the kind, what counts as an
 * entry, how entries are numbered and what is kept when a conversion breaks off.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "playlist/ConvertPlaylist.h"
#include "playlist/LineConverter.h"
#include "test_text.h"

using namespace playlist;

namespace {

struct Outcome {
    Outcome(Lines r = {}, bool n = false, std::optional<std::ptrdiff_t> f = {})
        : result(std::move(r)), notice(n), failedAt(f) {}

    Lines result;
    bool notice;
    // The index carried by the exception, or no value if the call returned. It can be -1, so no
    // number is free to stand for success.
    std::optional<std::ptrdiff_t> failedAt;
};

// The target is an int so that rows can also pass 3 and -1, which select no format.
Outcome Convert(const std::u16string& text, int target) {
    Outcome outcome;
    TStringList result;
    try {
        outcome.notice = ConvertPlaylist(text, static_cast<TTargetFormat>(target), result);
    } catch (const EStringListError& e) {
        outcome.failedAt = e.Index();
    }
    // Taken after the catch, so the lines written before a failure are compared as well. The
    // notice stays false then, as the call never returned a value.
    outcome.result = LinesOf(result);
    return outcome;
}

void ExpectOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.result, expected.result);
    EXPECT_EQ(actual.notice, expected.notice);
    EXPECT_EQ(actual.failedAt, expected.failedAt);
}

// The marker must open the line but need not fill it: #EXTM3U8 counts, while a blank or a byte
// order mark before the marker does not.
TEST(SourceKindTest, DecidedByTheFirstLineMarker) {
    const struct {
        std::u16string line;
        TSourceKind kind;
    } cases[] = {
        {u"#EXTM3U", skM3u},
        {u"#extm3u", skM3u},
        {u"#EXTM3U8", skM3u},
        {u"#EXTM3U x-tvg-url=guide", skM3u},
        {u"#ExTm3U", skM3u},
        {u"DAUMPLAYLIST", skDpl},
        {u"daumplaylist", skDpl},
        {u"DaumPlayList*title*x", skDpl},
        {u" #EXTM3U", skNone},
        {u"\uFEFF#EXTM3U", skNone},
        {u"", skNone},
        {u"#EXTM3", skNone},
        {u"DAUMPLAYLIS", skNone},
        {u"News,addr1", skNone},
        // Only ASCII letters fold: fullwidth and dotless/dotted i must not match.
        {u"#ＥXTM3U", skNone},
        {u"#EXTM\u0131U", skNone},
        {u"DAUMPLAYL\u0130ST", skNone},
        {u"#EXTM3u", skM3u},
        {u"#EXTM#U", skNone},
    };
    for (const auto& c : cases) {
        // Units are cut to one byte here, which only affects the label shown with a failure.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(SourceKindOf(c.line), c.kind);
    }
}

// The same channel in both formats, so that each list is the source of one conversion and the
// expected result of the other.
const Lines kM3uOneEntry = {u"#EXTM3U", u"#EXTINF:-1,News", u"addr1"};
const Lines kDplOneEntry = {u"DAUMPLAYLIST", u"1*file*addr1", u"1*title*News", u"1*played*0"};

struct ConvertCase {
    const char* what;
    Lines source;
    int target;
    Outcome expected;
};

// The notice marks a source already in the target's format, and no lines are written with it. A
// TXT source has the kind skNone and gives neither lines nor notice, even for TXT.
TEST(ConvertPlaylistTest, OutcomeBySourceAndTarget) {
    const ConvertCase cases[] = {
        {"M3U to DPL", kM3uOneEntry, tfDpl, {kDplOneEntry}},
        {"M3U to TXT", kM3uOneEntry, tfTxt, {{u"News,addr1"}}},
        {"M3U to M3U", kM3uOneEntry, tfM3u, {{}, true}},
        {"DPL to M3U", kDplOneEntry, tfM3u, {kM3uOneEntry}},
        {"DPL to TXT", kDplOneEntry, tfTxt, {{u"News,addr1"}}},
        {"DPL to DPL", kDplOneEntry, tfDpl, {{}, true}},
        {"TXT to TXT", {u"News,addr1"}, tfTxt, {}},
        {"TXT to M3U", {u"News,addr1"}, tfM3u, {}},
        {"TXT to DPL", {u"News,addr1"}, tfDpl, {}},
        {"DPL without entries to M3U", {u"DAUMPLAYLIST", u"playname=x"}, tfM3u, {{u"#EXTM3U"}}},
        {"M3U without entries to DPL", {u"#EXTM3U"}, tfDpl, {{u"DAUMPLAYLIST"}}},
        {"M3U without entries to TXT", {u"#EXTM3U", u"#EXTVLCOPT:x"}, tfTxt, {}},
        {"target 3 converts nothing", kM3uOneEntry, 3, {}},
        {"target -1 converts nothing", kDplOneEntry, -1, {}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(Convert(CrLfText(c.source), c.target), c.expected);
    }
}

// An entry is a line holding exactly #EXTINF:-1, in that letter case. The name is everything after
// its first occurrence, and the next line is the address whatever it holds. That line is still
// examined itself, which is why A gets the line of B as its address and B is written too.
TEST(ConvertPlaylistTest, ReadsM3uEntriesExactly) {
    const ConvertCase cases[] = {
        {"blank after the comma stays in the name",
         {u"#EXTM3U", u"#EXTINF:-1, News", u"addr1"},
         tfTxt,
         {{u" News,addr1"}}},
        {"other entry forms are not entries",
         {u"#EXTM3U", u"#EXTINF:0,A", u"a", u"#extinf:-1,B", u"b", u"#EXTINF:-1 tvg-id=\"x\",C",
          u"c"},
         tfTxt,
         {}},
        {"marker anywhere in the line; name after its first occurrence",
         {u"#EXTM3U", u"x#EXTINF:-1,A#EXTINF:-1,B", u"addr"},
         tfTxt,
         {{u"A#EXTINF:-1,B,addr"}}},
        {"empty name and empty address",
         {u"#EXTM3U", u"#EXTINF:-1,", u""},
         tfDpl,
         {{u"DAUMPLAYLIST", u"1*file*", u"1*title*", u"1*played*0"}}},
        {"an entry line as address is also an entry",
         {u"#EXTM3U", u"#EXTINF:-1,A", u"#EXTINF:-1,B", u"b"},
         tfTxt,
         {{u"A,#EXTINF:-1,B", u"B,b"}}},
        {"the header line is examined too", {u"#EXTM3U #EXTINF:-1,H", u"h"}, tfTxt, {{u"H,h"}}},
        {"a comma in the name is written unchanged",
         {u"#EXTM3U", u"#EXTINF:-1,A,B", u"addr1"},
         tfTxt,
         {{u"A,B,addr1"}}},
        {"Chinese names pass through",
         {u"#extm3u", u"#EXTINF:-1,央视一套", u"http://a/1.m3u8"},
         tfDpl,
         {{u"DAUMPLAYLIST", u"1*file*http://a/1.m3u8", u"1*title*央视一套", u"1*played*0"}}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(Convert(CrLfText(c.source), c.target), c.expected);
    }
}

// The *title* line makes the entry and the line just above it gives the address: the text after
// its first *file*, or else what remains after five code units. So 1*duration2*5000 loses 1*dur
// and leaves ation2*5000. Three characters of two units each and a z lose two and a half
// characters, leaving the lone low surrogate DCFA before the z.
TEST(ConvertPlaylistTest, ReadsDplEntriesExactly) {
    const ConvertCase cases[] = {
        {"address after the first *file*",
         {u"DAUMPLAYLIST", u"2*file*x*file*y", u"2*title*N"},
         tfTxt,
         {{u"N,x*file*y"}}},
        {"without *file* the first five characters are dropped",
         {u"DAUMPLAYLIST", u"1*duration2*5000", u"1*title*N"},
         tfTxt,
         {{u"N,ation2*5000"}}},
        {"a line of five characters or fewer gives an empty address",
         {u"DAUMPLAYLIST", u"12345", u"1*title*A", u"1234", u"2*title*B"},
         tfTxt,
         {{u"A,", u"B,"}}},
        {"the five are UTF-16 code units",
         {u"DAUMPLAYLIST", u"\U0001F4FA\U0001F4FA\U0001F4FAz", u"1*title*A"},
         tfTxt,
         {{u"A,\xDCFAz"}}},
        {"settings, durations and numbers ignored",
         {u"DAUMPLAYLIST", u"playname=x", u"7*file*a", u"3*title*A", u"3*played*0",
          u"9*duration2*1", u"5*file*b", u"1*title*B"},
         tfM3u,
         {{u"#EXTM3U", u"#EXTINF:-1,A", u"a", u"#EXTINF:-1,B", u"b"}}},
        {"the marker is case-sensitive", {u"DAUMPLAYLIST", u"1*file*a", u"1*TITLE*A"}, tfTxt, {}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(Convert(CrLfText(c.source), c.target), c.expected);
    }
}

TEST(ConvertPlaylistTest, NumbersDplEntriesFromOne) {
    Lines source = {u"#EXTM3U"};
    for (int i = 1; i <= 12; ++i) {
        // Entry i is named C and the letter i places after a: Cb for the first, Cm for the
        // twelfth.
        source.push_back(u"#EXTINF:-1,C" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        source.push_back(u"addr");
    }
    const Outcome out = Convert(CrLfText(source), tfDpl);
    // The header and three lines for each entry make 37. Entry n has its file line at index 3n -
    // 2, its title at 3n - 1 and its played line at 3n, so entry 10 starts at 28 and entry 12 ends
    // at 36.
    ASSERT_EQ(out.result.size(), 1u + 12 * 3);
    EXPECT_EQ(out.result[1], u"1*file*addr");
    EXPECT_EQ(out.result[28], u"10*file*addr");
    EXPECT_EQ(out.result[35], u"12*title*Cm");
    EXPECT_EQ(out.result[36], u"12*played*0");
}

TEST(ConvertPlaylistTest, FailuresKeepThePartialResult) {
    // Six lines with the indexes 0 to 5. The last is an entry, so its address is looked for at
    // index 6, just past the end.
    const Lines m3uEndingInEntry = {u"#EXTM3U", u"#EXTINF:-1,A",   u"a", u"#EXTINF:-1,B",
                                    u"b",       u"#EXTINF:-1,Late"};
    const ConvertCase cases[] = {
        {"empty text, TXT", {}, tfTxt, {{}, false, 0}},
        {"empty text, M3U", {}, tfM3u, {{}, false, 0}},
        {"empty text, DPL", {}, tfDpl, {{}, false, 0}},
        {"M3U ending in an entry, TXT", m3uEndingInEntry, tfTxt, {{u"A,a", u"B,b"}, false, 6}},
        {"M3U ending in an entry, DPL",
         m3uEndingInEntry,
         tfDpl,
         {{u"DAUMPLAYLIST", u"1*file*a", u"1*title*A", u"1*played*0", u"2*file*b", u"2*title*B",
           u"2*played*0"},
          false,
          6}},
        {"DPL title on line 0, TXT", {u"DAUMPLAYLIST*title*X"}, tfTxt, {{}, false, -1}},
        {"DPL title on line 0, M3U", {u"DAUMPLAYLIST*title*X"}, tfM3u, {{u"#EXTM3U"}, false, -1}},
        {"DPL title on line 0, DPL", {u"DAUMPLAYLIST*title*X"}, tfDpl, {{}, true}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(Convert(CrLfText(c.source), c.target), c.expected);
    }
    // Text that begins with NUL holds no lines; other targets never read it.
    ExpectOutcome(Convert(std::u16string(u"\0#EXTM3U", 8), tfDpl), {{}, false, 0});
    ExpectOutcome(Convert(u"", 3), {});
}

TEST(ConvertPlaylistTest, AcceptsEveryLineBreakForm) {
    // A lone LF and a lone CR each end a line, so both texts give the same channel.
    const Outcome lf = Convert(u"#EXTM3U\n#EXTINF:-1,News\naddr1", tfTxt);
    const Outcome cr = Convert(u"#EXTM3U\r#EXTINF:-1,News\raddr1\r", tfTxt);
    ExpectOutcome(lf, {{u"News,addr1"}});
    ExpectOutcome(cr, {{u"News,addr1"}});
    // LF CR makes an empty line, which becomes the address.
    ExpectOutcome(Convert(u"#EXTM3U\n#EXTINF:-1,News\n\raddr1", tfTxt), {{u"News,"}});
}

}  // namespace
