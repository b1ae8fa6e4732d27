/*
 * Feeds short M3U, TXT and DPL lists to the playlist converter with the extended reading and
 * checks the written lines together with the report of what was read, left out or dropped. Most
 * tests go through `Extended`, which joins source lines into one text and calls `Convert`; that
 * gathers lines, notice, failure position and report into an `Outcome`. Expected reports are built
 * with `Counts` and refined by `With`, so a test states the figures it expects and leaves the
 * others at their defaults. Line numbers in reports start at 1 and count blank lines, so the
 * element at index i of a source list is line i + 1. Backup joining is tested on `LineConverter`
 * directly, the size limit on `ConvertText`, and one test compares the exact reading with the call
 * that takes no reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "playlist/ConvertPlaylist.h"
#include "playlist/ConvertText.h"
#include "playlist/DroppedKinds.h"
#include "playlist/LineConverter.h"
#include "test_text.h"

using namespace playlist;

namespace playlist {

// GoogleTest finds this by argument-dependent lookup when a comparison of reports fails, so it has
// to stand in the namespace of `ReadReport`; elsewhere the message would fall back to the default
// printing.
void PrintTo(const ReadReport& r, std::ostream* os) {
    *os << "{entries " << r.entries << ", channels " << r.channels << ", without address "
        << r.entriesWithoutAddress << ", unreadable " << r.unreadableLines << ", backups "
        << r.backupAddresses;
    for (const DroppedKind& kind : kDroppedKinds) {
        // Kinds with a zero count are skipped to keep a failure message short; a kind that is not
        // named in the message had no drops.
        if (const KindCount& count = r[kind.kind]; count.count != 0) {
            *os << ", " << kind.key << ' ' << count.count << " from line " << count.firstLine;
        }
    }
    *os << ", lines";
    for (const std::size_t line : r.leftOutLines) {
        *os << ' ' << line;
    }
    *os << '}';
}

}  // namespace playlist

namespace {

// Everything one conversion hands back, so that a single comparison covers it all; the defaulted
// equality takes in a field added later as well. A default-constructed value stands for a
// conversion that wrote no lines, gave no notice, did not fail and counted nothing.
struct Outcome {
    Lines result;
    bool notice = false;
    // Empty unless the conversion threw `EStringListError`; then the index that error carried.
    std::optional<std::ptrdiff_t> failedAt;
    ReadReport report;
    bool operator==(const Outcome&) const = default;
};

// Runs one conversion and turns an `EStringListError` into data. After such a failure `notice`
// keeps its false, because the assignment is never reached. Other exceptions pass through and fail
// the calling test.
Outcome Convert(const std::u16string& text, TTargetFormat target, TReading reading) {
    Outcome outcome;
    TStringList result;
    try {
        outcome.notice = ConvertPlaylist(text, target, result, reading, &outcome.report);
    } catch (const EStringListError& e) {
        outcome.failedAt = e.Index();
    }
    // Read after the catch block, so the lines written before a failure are part of the outcome
    // too.
    outcome.result = LinesOf(result);
    return outcome;
}

// The expected outcome of a conversion that ends without notice and without failure; both fields
// stay at their defaults.
Outcome Made(Lines result, ReadReport report) {
    Outcome outcome;
    outcome.result = std::move(result);
    outcome.report = report;
    return outcome;
}

// Counts in the order entries, without address, unreadable, backup
// addresses (entries of their own), then the lines of the channels left out.
ReadReport Counts(std::size_t entries, std::size_t withoutAddress, std::size_t unreadable,
                  std::size_t backups, std::vector<std::size_t> leftOutLines = {}) {
    ReadReport report;
    report.entries = entries;
    // Derived, not passed: each backup address is an entry but no channel of its own. `Counts(7,
    // 0, 2, 1)` therefore expects 7 entries from 6 channels.
    report.channels = entries - backups;
    report.entriesWithoutAddress = withoutAddress;
    report.unreadableLines = unreadable;
    report.backupAddresses = backups;
    report.leftOutLines = std::move(leftOutLines);
    return report;
}

// `report` with `count` of `kind` dropped, the first on `line`.
ReadReport With(ReadReport report, Dropped kind, std::size_t count, std::size_t line) {
    // Sets the count of the kind and does not add to an earlier one. The report comes in by value,
    // so calls can be nested and a base report can be reused with one more kind, as the check for
    // the DPL target does.
    report[kind] = {count, line};
    return report;
}

// The final report numbers the lines as they stand in `source`, since each element becomes one
// line ended by CR LF.
Outcome Extended(const Lines& source, TTargetFormat target) {
    return Convert(CrLfText(source), target, rdExtended);
}

// Makes a trace label from UTF-16 text. Units outside ASCII become '?', two of them for a
// character beyond U+FFFF; the loss does no harm because the label is only read by people and
// never compared.
std::string Shown(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Each entry line is placed between a header and an address and written as TXT, where a channel is
// simply "name,address"; the last result line then shows which name was read.
TEST(ExtendedReadingTest, ReadsTheEntryLineShapesOfRealLists) {
    const struct {
        std::u16string line;
        std::u16string name;
    } cases[] = {
        {u"#EXTINF:-1 tvg-id=\"c1\" group-title=\"News\",CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1 ,CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-id=\"c1\", CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1  tvg-id=\"c1\",CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1,CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1tvg-id=\"c1\",CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1, group-title=\"News\", CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1, CCTV-1", u"CCTV-1"},
        // Durations, case, blanks before the marker and around the name.
        {u"#EXTINF:0,CCTV-1", u"CCTV-1"},
        {u"#EXTINF:+10.5 tvg-id=\"c1\",CCTV-1", u"CCTV-1"},
        {u"#extinf: -1,CCTV-1", u"CCTV-1"},
        {u" \t#EXTINF:-1,CCTV-1 \t", u"CCTV-1"},
        {u"#EXTINF:-1,\u3000央视一套\u00A0", u"央视一套"},
        // Commas inside quoted values, and quotes left open.
        {u"#EXTINF:-1 tvg-name=\"A, B\" group-title=\"News, Live\",CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-logo=\"http://x/a,b.png\",CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-name=\"A, B,CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-name=\"A, B group-title=\"X\",CCTV-1", u"CCTV-1"},
        // What the name itself may hold.
        {u"#EXTINF:-1 tvg-id=\"c1\",News, Live", u"News, Live"},
        {u"#EXTINF:-1 tvg-id=\"c1\",The \"Best\" TV", u"The \"Best\" TV"},
        {u"#EXTINF:-1,A#EXTINF:-1,B", u"A#EXTINF:-1,B"},
        // No name: tvg-name stands in; no comma: the text after the duration.
        {u"#EXTINF:-1 tvg-name=\" CCTV-1 \" tvg-id=\"c1\",", u"CCTV-1"},
        {u"#EXTINF:-1, tvg-name=\"CCTV-1\"", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-name=\"CCTV-1\"", u"CCTV-1"},
        {u"#EXTINF:-1 tvg-name=\"A,B\"", u"A,B"},
        {u"#EXTINF:-1 CCTV-1", u"CCTV-1"},
        {u"#EXTINF:-1", u""},
        {u"#EXTINF:-1 xtvg-name=\"X\",", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.line));
        const Outcome out = Extended({u"#EXTM3U", c.line, u"http://a/1"}, tfTxt);
        // An assertion that stops the test, because `back()` on an empty result would be undefined
        // behaviour.
        ASSERT_FALSE(out.result.empty());
        EXPECT_EQ(out.result.back(), c.name + u",http://a/1");
        EXPECT_EQ(out.report.ChannelsLeftOut(), 0u);
    }
}

TEST(ExtendedReadingTest, TakesTheFirstLineThatIsAnAddress) {
    const Lines source = {
        u"#EXTM3U x-tvg-url=\"http://epg/e.xml\"",
        u"#EXTINF:-1 group-title=\"News\",A",
        u"#EXTVLCOPT:http-user-agent=Mozilla",
        u"#KODIPROP:inputstream=adaptive",
        u"#EXTGRP:News",
        u"",
        u"  http://a/1.m3u8|User-Agent=Mozilla  ",
        u"http://a/backup.m3u8",
        u"#EXTINF:-1,NoAddress",
        u"# #EXTINF:-1,Commented out",
        u"#EXTINF:-1,B",
        u"rtmp://b/2",
        u"#EXTINF -1,Malformed",
        u"#EXTINF:-1,Last",
    };
    const Outcome out = Extended(source, tfDpl);
    EXPECT_EQ(out.result,
              (Lines{u"DAUMPLAYLIST", u"1*file*http://a/1.m3u8|User-Agent=Mozilla", u"1*title*A",
                     u"1*played*0", u"2*file*http://a/backup.m3u8", u"2*title*A", u"2*played*0",
                     u"3*file*rtmp://b/2", u"3*title*B", u"3*played*0"}));
    // The list ends with an entry that has no address, and with the extended reading that is a
    // matter for the report, not a failure.
    EXPECT_FALSE(out.failedAt);
    ReadReport report = Counts(3, 2, 1, 1, {9, 13, 14});
    // The group of A is counted once although A is written as two entries, because drops are
    // counted by channel.
    report = With(report, Dropped::kGroup, 1, 2);
    report = With(report, Dropped::kRequestHeader, 1, 3);
    report = With(report, Dropped::kPlayerOption, 1, 4);
    report = With(report, Dropped::kHeaderAttribute, 1, 1);
    report = With(report, Dropped::kComment, 1, 10);
    EXPECT_EQ(out.report, report);
}

// Each source read into its own form keeps its lines as they stood, blank
// ones aside, under the header of the kind found.
TEST(ExtendedReadingTest, RecognisesM3uAndDplAfterBlanksAndWithoutHeader) {
    const struct {
        const char* what;
        std::u16string text;
        TTargetFormat own;
        Lines result;
    } cases[] = {
        {"blank lines and a mark before the header",
         u"\r\n \t\r\n\uFEFF#extm3u\r\n",
         tfM3u,
         {u"#extm3u"}},
        {"no header, an entry first",
         u"#EXTINF:0 tvg-id=\"x\",A\r\na\r\n",
         tfM3u,
         {u"#EXTM3U", u"#EXTINF:0 tvg-id=\"x\",A", u"a"}},
        {"DPL after a blank line", u"\r\n  DaumPlayList\r\n", tfDpl, {u"DaumPlayList"}},
        {"header and entry on one line",
         u"#EXTM3U#EXTINF:-1 ,CCTV-1\r\nhttp://a/1\r\n",
         tfM3u,
         {u"#EXTM3U", u"#EXTINF:-1 ,CCTV-1", u"http://a/1"}},
        {"DPL without its header, an entry first",
         u"1*file*http://a/1\r\n1*title*A\r\n",
         tfDpl,
         {u"DAUMPLAYLIST", u"1*file*http://a/1", u"1*title*A"}},
        {"DPL without its header, its name first",
         u"playname=TV\r\n1*file*a\r\n",
         tfDpl,
         {u"DAUMPLAYLIST", u"playname=TV", u"1*file*a"}},
        {"anything else is TXT",
         u"#EXTINF-1,A\r\nA,http://a\r\n",
         tfTxt,
         {u"#EXTINF-1,A", u"A,http://a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With the target equal to the kind of the source, the header shows how the kind was
        // recognised: its spelling is kept without what stood before it, so "  DaumPlayList" gives
        // "DaumPlayList"; a missing header is supplied; and one joined to the first entry is split
        // off onto its own line.
        const Outcome out = Convert(c.text, c.own, rdExtended);
        EXPECT_FALSE(out.notice);
        EXPECT_EQ(out.result, c.result);
    }
    // Text without lines converts to nothing, without failing.
    for (const std::u16string& text : {std::u16string(), std::u16string(u"\r\n  \r\n")}) {
        // Comparing with a default outcome also requires an empty report, so blank lines must not
        // be counted as unreadable.
        EXPECT_EQ(Convert(text, tfTxt, rdExtended), Outcome{});
    }
}

// One list with the shapes a TXT line can take, written to each of the three forms. The target
// changes how backups are counted, so the reports differ between them.
TEST(ExtendedReadingTest, ReadsTxtLists) {
    const Lines txt = {
        u"央视频道,#genre#",
        u"CCTV-1,http://a/1.m3u8",
        u"",
        u"# a comment, http://not/a/channel",
        u"News, Live,rtmp://b/2",
        u"湖南卫视 , p3p://c/3 ",
        u"Multicast,udp://@239.0.0.1:5000",
        u"CCTV-5,http://a/5#http://backup/5",
        u"卫视频道,#GENRE#",
        u"no channel here",
        u"NoScheme,addr",
        u"Ftp1,ftp1://x/y",
    };
    Outcome out = Extended(txt, tfM3u);
    const std::u16string cctv = u"#EXTINF:-1 group-title=\"央视频道\",";
    EXPECT_EQ(
        out.result,
        (Lines{u"#EXTM3U", cctv + u"CCTV-1", u"http://a/1.m3u8", cctv + u"News, Live",
               u"rtmp://b/2", cctv + u"湖南卫视", u"p3p://c/3", cctv + u"Multicast",
               u"udp://@239.0.0.1:5000", cctv + u"CCTV-5", u"http://a/5", cctv + u"CCTV-5",
               u"http://backup/5", u"#EXTINF:-1 group-title=\"卫视频道\",Ftp1", u"ftp1://x/y"}));
    EXPECT_EQ(out.report, Counts(7, 0, 2, 1, {10, 11}));

    out = Extended(txt, tfDpl);
    // One header line, then the file, title and played lines of each of the 7 entries. Entry n
    // starts at index 1 + 3 * (n - 1), so entry 2 is at 4 and entry 6, the backup, at 16. The size
    // is asserted first because the checks below index into the result.
    ASSERT_EQ(out.result.size(), 1u + 7 * 3);
    EXPECT_EQ(out.result[4], u"2*file*rtmp://b/2");
    EXPECT_EQ(out.result[5], u"2*title*News, Live");
    EXPECT_EQ(out.result[16], u"6*file*http://backup/5");
    EXPECT_EQ(out.result[17], u"6*title*CCTV-5");
    EXPECT_EQ(out.report[Dropped::kGroup], (KindCount{6, 2}));

    // TXT to TXT keeps every line that is not blank, backups joined as they
    // stood; so does a text that holds no channel.
    Lines kept = txt;
    // Index 2 is the blank third line. Dropping it from the result does not shift the reported
    // numbers, which stay 10 and 11.
    kept.erase(kept.begin() + 2);
    // The line with two addresses stays one entry here, so the same list counts 6 entries and no
    // backup instead of 7 and 1.
    EXPECT_EQ(Extended(txt, tfTxt), Made(kept, Counts(6, 0, 2, 0, {10, 11})));
    const Outcome none = Extended({u"<html>", u"</html>"}, tfTxt);
    // Both lines are reported as unreadable and are still written, so a reported line is not
    // necessarily missing from a TXT result.
    EXPECT_EQ(none, Made({u"<html>", u"</html>"}, Counts(0, 0, 2, 0, {1, 2})));
}

// A "$label" after a TXT address stays in it, and is counted into the forms
// whose players may not open it; a ${placeholder} is no label.
TEST(ExtendedReadingTest, KeepsAddressLabelsAndCountsThem) {
    const Lines txt = {u"A,http://a/1.m3u8$高清", u"B,http://b/${start}.ts",
                       u"C,http://c/1$1#http://c/2$2"};
    const Outcome m3u = Extended(txt, tfM3u);
    EXPECT_EQ(m3u.result, (Lines{u"#EXTM3U", u"#EXTINF:-1,A", u"http://a/1.m3u8$高清",
                                 u"#EXTINF:-1,B", u"http://b/${start}.ts", u"#EXTINF:-1,C",
                                 u"http://c/1$1", u"#EXTINF:-1,C", u"http://c/2$2"}));
    // A and C count, B with its placeholder does not. C has a label on both of its addresses but
    // is one channel, so the count is 2 and not 3.
    EXPECT_EQ(m3u.report[Dropped::kAddressLabel], (KindCount{2, 1}));
    EXPECT_EQ(Extended(txt, tfDpl).report[Dropped::kAddressLabel], (KindCount{2, 1}));
    // A TXT result can hold the labels, so nothing at all is counted as dropped.
    EXPECT_EQ(Extended(txt, tfTxt).report.DroppedTotal(), 0u);
}

// Asked to, the TXT writer joins entries of one name and group that follow
// each other into one line, backups after the first address; other entries
// and other forms are as they would be.
TEST(ExtendedReadingTest, JoinsBackupsIntoOneTxtLineWhenAsked) {
    const Lines m3u = {
        u"#EXTM3U",
        u"#EXTINF:-1 group-title=\"G\",A",
        u"http://a/1",
        u"http://a/2",
        u"#EXTINF:-1 group-title=\"G\",A",
        u"http://a/3",
        u"#EXTINF:-1 group-title=\"H\",A",
        u"http://a/4",
        u"#EXTINF:-1,#B",
        u"http://b/1",
        u"#EXTINF:-1,#B",
        u"http://b/2",
    };
    // Drives `LineConverter` line by line, since the joining is asked for through the last
    // argument of its constructor and the helpers above have no way to pass it.
    const auto joined = [](const Lines& source, TTargetFormat target) {
        LineConverter<char16_t> converter(target, rdExtended, skNone, true);
        Lines out;
        // One call of the sink is one result line, handed over in one or more pieces; the fold
        // expression joins them into a string of its own. With no pieces at all the expression
        // would not compile.
        const auto sink = [&out](auto... pieces) { out.push_back((std::u16string(pieces) + ...)); };
        for (const std::u16string& line : source) {
            converter.Feed(line, sink);
        }
        // Has to follow the last line: whether a joined line is complete is known only when a
        // different entry or the end of the input comes.
        converter.Finish(sink);
        return out;
    };
    // The first three addresses share the name A and the group G, whether they came as a backup or
    // under a repeated entry line, so they form one line. The group H starts a new one. The last
    // two have no group and get an empty heading, and their name gains a blank in front so that
    // its '#' does not make the line a comment.
    EXPECT_EQ(joined(m3u, tfTxt),
              (Lines{u"G,#genre#", u"A,http://a/1#http://a/2#http://a/3", u"H,#genre#",
                     u"A,http://a/4", u",#genre#", u" #B,http://b/1#http://b/2"}));
    EXPECT_EQ(joined(m3u, tfDpl), Extended(m3u, tfDpl).result);
    // A list that is already TXT keeps its lines apart, even with equal names following each
    // other.
    EXPECT_EQ(joined({u"A,http://a/1", u"A,http://a/2"}, tfTxt),
              (Lines{u"A,http://a/1", u"A,http://a/2"}));
}

// An entry without a title takes its name from the address: the last part of the path without the
// query, so "cctv1.m3u8?token=7" gives "cctv1.m3u8". Backslashes separate parts as well, and an
// address without a path gives its host. A title, where there is one, wins.
TEST(ExtendedReadingTest, ReadsDplFileEntriesWithoutTitles) {
    const Lines source = {
        u"DAUMPLAYLIST",
        u"playname=x",
        u"1*file*http://a/live/cctv1.m3u8?token=7",
        u"1*played*0",
        u"2*file*http://a/2.ts",
        u"2*title*Two",
        u"3*file*D:\\Videos\\film.mkv",
        u"4*file*",
        u"5*file*http://host/",
        u"6*file*rtsp://cam",
    };
    const Outcome out = Extended(source, tfTxt);
    EXPECT_EQ(out.result,
              (Lines{u"cctv1.m3u8,http://a/live/cctv1.m3u8?token=7", u"Two,http://a/2.ts",
                     u"film.mkv,D:\\Videos\\film.mkv", u"host,http://host/", u"cam,rtsp://cam"}));
    EXPECT_EQ(out.report, Counts(5, 1, 0, 0, {8}));

    // No failure for a title on the header line; DPL to DPL keeps every line.
    EXPECT_EQ(Extended({u"DAUMPLAYLIST*title*X", u"1*file*a", u"1*title*A"}, tfM3u),
              Made({u"#EXTM3U", u"#EXTINF:-1,A", u"a"}, Counts(1, 1, 0, 0, {1})));
    // The entry without an address is kept here too, although it is left out of the TXT result.
    EXPECT_EQ(Extended(source, tfDpl).result, source);
}

// With the exact reading, the call with a reading is the call without one.
TEST(ExtendedReadingTest, ExactReadingIsUnchanged) {
    const std::u16string sources[] = {
        CrLfText({u"#EXTM3U", u"#EXTINF:-1 tvg-id=\"x\",A", u"a", u"#EXTINF:-1,B", u"b"}),
        CrLfText({u"#EXTM3U", u"#EXTINF:-1,A", u"a", u"#EXTINF:-1,Late"}),
        CrLfText({u"DAUMPLAYLIST", u"1*file*a", u"1*title*A", u"2*file*b"}),
        CrLfText({u"DAUMPLAYLIST*title*X", u"1*file*a", u"1*title*A"}),
        CrLfText({u"CCTV-1,http://a/1"}),
        CrLfText({u"", u"#EXTM3U", u"#EXTINF:-1,A", u"a"}),
        u"",
    };
    for (const std::u16string& source : sources) {
        // Five target values, more than the three forms named in these tests, so that the two
        // calls are also compared for values outside those three.
        for (const int target : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE(Shown(source) + " to " + std::to_string(target));
            const auto format = static_cast<TTargetFormat>(target);
            Outcome expected;
            TStringList result;
            try {
                expected.notice = ConvertPlaylist(source, format, result);
            } catch (const EStringListError& e) {
                expected.failedAt = e.Index();
            }
            // Taken after a possible failure as well, so the lines written up to that point must
            // agree between the two calls.
            expected.result = LinesOf(result);
            Outcome actual = Convert(source, format, rdExact);
            // The fields are compared one by one because the call without a reading hands out no
            // report to compare with. The report of the exact reading is only required to show no
            // channel left out.
            EXPECT_EQ(actual.result, expected.result);
            EXPECT_EQ(actual.notice, expected.notice);
            EXPECT_EQ(actual.failedAt, expected.failedAt);
            EXPECT_EQ(actual.report.ChannelsLeftOut(), 0u);
        }
    }
}

TEST(ExtendedReadingTest, ResultLimitPropagates) {
    Utf8ResultText result(20);
    EXPECT_THROW(ConvertText(std::string_view("#EXTM3U\r\n#EXTINF:-1 tvg-id=\"1\",News\r\n"
                                              "http://a/1.m3u8\r\n"),
                             tfDpl, result, rdExtended),
                 text::TooLargeError);
    // The text holds whole lines only: the one that did not fit has left nothing behind.
    EXPECT_EQ(result.Text(), "DAUMPLAYLIST\r\n");
}

// What each kind of list gives when its header is missing, joined to the
// first entry, or its address is quoted.
TEST(ExtendedReadingTest, ReadsOddHeadersAndQuotedAddresses) {
    const struct {
        const char* what;
        Lines source;
        Lines txt;
    } cases[] = {
        {"header and entry on one line",
         {u"#EXTM3U#EXTINF:-1 ,CCTV-1", u"http://a/1", u"#EXTINF:-1,B", u"http://b"},
         {u"CCTV-1,http://a/1", u"B,http://b"}},
        {"header with attributes, then the entry",
         {u"#EXTM3U x-tvg-url=\"http://e/g.xml\" #EXTINF:-1,A", u"\"http://a/1\""},
         {u"A,http://a/1"}},
        {"DPL without its header",
         {u"1*file*\"http://a/1\"", u"1*title*A", u"2*file*http://b/b.ts"},
         {u"A,http://a/1", u"b.ts,http://b/b.ts"}},
        {"TXT address in quotes", {u"A,\"http://a/1\"", u"B, \" rtp://b \""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty `txt` marks the case whose source is itself TXT. Written to TXT its lines would
        // be kept with their quotes, which would show nothing about how the address was read, so
        // it goes to M3U instead.
        const Outcome out = Extended(c.source, c.txt.empty() ? tfM3u : tfTxt);
        EXPECT_EQ(out.report.ChannelsLeftOut(), 0u);
        if (!c.txt.empty()) {
            EXPECT_EQ(out.result, c.txt);
        } else {
            EXPECT_EQ(out.result, (Lines{u"#EXTM3U", u"#EXTINF:-1,A", u"http://a/1",
                                         u"#EXTINF:-1,B", u"rtp://b"}));
        }
    }
}

// After an entry line, a line is the address unless it holds a double quote
// (the rest of an entry line broken in two) or is a placeholder in brackets.
// A TXT address needs a scheme, or is an IPv4 address with a port.
TEST(ExtendedReadingTest, LinesThatAreNoAddressDoNotBecomeOne) {
    const struct {
        const char* what;
        Lines source;
        Lines txt;
        ReadReport report;
    } cases[] = {
        {"a name broken inside tvg-name goes on in the next line",
         {u"#EXTM3U", u"#EXTINF:-1 tvg-id=\"c1\" tvg-name=\"CCTV-1",
          u"综合\" tvg-logo=\"http://l/1.png\" group-title=\"央视\",CCTV-1 综合", u"http://a/1"},
         {u"央视,#genre#", u"CCTV-1 综合,http://a/1"},
         With(With(Counts(1, 0, 0, 0), Dropped::kLogo, 1, 2), Dropped::kEpgId, 1, 2)},
        {"a broken line without a name takes tvg-name",
         {u"#EXTM3U", u"#EXTINF:-1 tvg-name=\"Sport", u"Live\",", u"http://a/1"},
         {u"Sport Live,http://a/1"},
         Counts(1, 0, 0, 0)},
        {"a placeholder leaves its entry without an address",
         {u"#EXTM3U", u"#EXTINF:-1,A", u"[NO PUBLIC STREAM]", u"#EXTINF:-1,B", u"<offline>",
          u"#EXTINF:-1,C", u"http://c"},
         {u"C,http://c"},
         Counts(1, 2, 0, 0, {2, 4})},
        {"a quoted fragment after an address is not a backup address",
         {u"#EXTM3U", u"#EXTINF:-1,A", u"http://a", u"tvg-name=\"X\",X", u"[offline]"},
         {u"A,http://a"},
         Counts(1, 0, 2, 0, {4, 5})},
        {"a bare multicast group is an address",
         {u"#EXTM3U", u"#EXTINF:-1,M", u" 239.21.2.181:5002 "},
         {u"M,239.21.2.181:5002"},
         Counts(1, 0, 0, 0)},
        {"TXT",
         {u"M,239.21.2.181:5002", u"N, @239.1.1.1:1234/x", u"A,[NO PUBLIC STREAM]", u"Clock,12:00",
          u"IP,1.2.3.4", u"B,\"http://b\""},
         {u"#EXTM3U", u"#EXTINF:-1,M", u"239.21.2.181:5002", u"#EXTINF:-1,N", u"@239.1.1.1:1234/x",
          u"#EXTINF:-1,B", u"http://b"},
         Counts(3, 0, 3, 0, {3, 4, 5})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is the opposite of the source's kind, so that the lines have to be taken
        // apart and written anew. For the TXT case the `txt` field therefore holds M3U lines.
        const bool txt = c.source.front() != u"#EXTM3U";
        const Outcome out = Extended(c.source, txt ? tfM3u : tfTxt);
        EXPECT_EQ(out.result, c.txt);
        EXPECT_EQ(out.report, c.report);
    }
}

// Groups carried both ways, and the shapes a group takes in each format:
// group-title wins over #EXTGRP, which is the entry's own and not the next
// one's; a channel without a group after a grouped one gets an empty
// heading; names and groups that begin with '#' are not comments.
TEST(ExtendedReadingTest, CarriesGroupsBetweenM3uAndTxt) {
    const Lines m3u = {
        u"#EXTM3U",
        u"#EXTINF:-1 group-title=\"央视\",CCTV-1",
        u"http://a/1",
        u"#EXTINF:-1 tvg-id=\"c2\" group-title=\" 央视 \",CCTV-2",
        u"http://a/2",
        u"#EXTGRP:卫视",
        u"#EXTINF:-1,湖南卫视",
        u"http://a/3",
        u"#EXTINF:-1 group-title=\"\",No group",
        u"http://a/4",
        u"#EXTINF:-1 group-title=\"News, HD\",BBC",
        u"#EXTGRP:Not this",
        u"http://a/5",
        u"#EXTINF:-1,#1 Sport",
        u"#EXTGRP:#Sport",
        u"http://a/6",
        u"#EXTINF:-1 group-title=\"央视\",CCTV-3",
        u"http://a/7",
    };
    // clang-format off
    const Lines txt = {
        u"央视,#genre#",
        u"CCTV-1,http://a/1",
        u"CCTV-2,http://a/2",
        u"卫视,#genre#",
        u"湖南卫视,http://a/3",
        u",#genre#",
        u"No group,http://a/4",
        u"News, HD,#genre#",
        u"BBC,http://a/5",
        u" #Sport,#genre#",
        u" #1 Sport,http://a/6",
        u"央视,#genre#",
        u"CCTV-3,http://a/7",
    };
    // Every (group, name, address) as M3U writes it.
    const Lines canonical = {
        u"#EXTM3U",
        u"#EXTINF:-1 group-title=\"央视\",CCTV-1",     u"http://a/1",
        u"#EXTINF:-1 group-title=\"央视\",CCTV-2",     u"http://a/2",
        u"#EXTINF:-1 group-title=\"卫视\",湖南卫视",   u"http://a/3",
        u"#EXTINF:-1,No group",                         u"http://a/4",
        u"#EXTINF:-1 group-title=\"News, HD\",BBC",    u"http://a/5",
        u"#EXTINF:-1 group-title=\"#Sport\",#1 Sport", u"http://a/6",
        u"#EXTINF:-1 group-title=\"央视\",CCTV-3",     u"http://a/7",
    };
    // clang-format on
    const Outcome toTxt = Extended(m3u, tfTxt);
    // CCTV-2 gets no second heading because its group is equal to the one before once the blanks
    // around it are gone. The heading is written again for CCTV-3: entries keep their order and
    // are not gathered by group.
    EXPECT_EQ(toTxt.result, txt);
    EXPECT_EQ(toTxt.report, With(Counts(7, 0, 0, 0), Dropped::kEpgId, 1, 4));
    const Outcome toM3u = Extended(toTxt.result, tfM3u);
    // On the way back, the blank that protected "#Sport" and "#1 Sport" is taken off again, and
    // the empty heading gives an entry without `group-title`.
    EXPECT_EQ(toM3u.result, canonical);
    EXPECT_EQ(toM3u.report, Counts(7, 0, 0, 0));
    // The plain M3U form gives the same TXT as the varied source did, so repeated conversion back
    // and forth settles and does not drift.
    EXPECT_EQ(Extended(canonical, tfTxt).result, txt);
}

// The first channel stands before any heading and must come back without one, while "After" needs
// its empty heading to leave the group above it.
TEST(ExtendedReadingTest, TxtHeadingsSurviveTheWayThroughM3u) {
    // clang-format off
    const Lines txt = {
        u"Before,http://t/0",
        u"央视频道,#genre#",
        u"CCTV-1,http://t/1",
        u"  #genre channel,http://t/2",
        u",#genre#",
        u"After,http://t/3",
        u"央视频道,#genre#",
        u"CCTV-2,http://t/4",
    };
    // clang-format on
    const Outcome m3u = Extended(txt, tfM3u);
    const Lines back = Extended(m3u.result, tfTxt).result;
    Lines expected = txt;
    // The one line that changes: reading strips both leading blanks from the name, and the TXT
    // writer puts a single one back because the name begins with '#'.
    expected[3] = u" #genre channel,http://t/2";
    EXPECT_EQ(back, expected);

    // Empty headings and headings without channels carry nothing; a double
    // quote cannot stand in group-title and becomes an apostrophe.
    const Outcome quoted =
        Extended({u",#genre#", u"Empty,#genre#", u"The \"Best\" TV,#genre#", u"A,http://a"}, tfM3u);
    // Of the three headings only the last has a channel below it, so only that one leaves a trace
    // in the result.
    EXPECT_EQ(quoted.result,
              (Lines{u"#EXTM3U", u"#EXTINF:-1 group-title=\"The 'Best' TV\",A", u"http://a"}));
    // The change of quotes is not undone on the way back, since nothing in the M3U text tells such
    // an apostrophe from one that was there before.
    EXPECT_EQ(Extended(quoted.result, tfTxt).result,
              (Lines{u"The 'Best' TV,#genre#", u"A,http://a"}));
}

// What the target cannot hold is counted by kind, once for each channel
// written that had it; request headers by their lines. Blank values and what
// a channel left out had are not counted.
TEST(ExtendedReadingTest, CountsWhatTheTargetCannotHold) {
    const Lines m3u = {
        u"#EXTM3U",
        u"#EXTINF:-1 tvg-id=\"c1\" tvg-logo=\"http://l/1.png\" catchup=\"append\" "
        u"catchup-days=\"7\" group-title=\"G\",A",
        u"#EXTVLCOPT:http-user-agent=UA",
        u"#EXTVLCOPT:http-referrer=http://r/",
        u"#EXTVLCOPT:network-caching=1000",
        u"http://a/1",
        u"#EXTINF:-1 tvg-id=\"\" tvg-logo=\" \" timeshift=\"3\",B",
        u"#extvlcopt: http-origin=http://o",
        u"http://a/2",
        u"#EXTINF:-1 tvg-rec=\"3\" tvg-logo=\"x\" group-title=\"G\",C",
        u"#EXTVLCOPT:http-user-agent=UA",
        u"#EXTINF:-1 catchup-source=\"http://c/${start}\",D",
        u"http://a/4",
    };
    ReadReport txt = Counts(3, 1, 0, 0, {10});
    txt = With(txt, Dropped::kLogo, 1, 2);
    txt = With(txt, Dropped::kEpgId, 1, 2);
    // A has two catch-up attributes but counts once; B with `timeshift` and D with
    // `catchup-source` make it 3.
    txt = With(txt, Dropped::kCatchup, 3, 2);
    txt = With(txt, Dropped::kRequestHeader, 3, 3);
    txt = With(txt, Dropped::kPlayerOption, 1, 5);
    EXPECT_EQ(Extended(m3u, tfTxt).report, txt);
    // DPL drops what TXT drops and the group besides. Only A counts for it, as B and D have none.
    EXPECT_EQ(Extended(m3u, tfDpl).report, With(txt, Dropped::kGroup, 1, 2));

    // A TXT list's groups, and where the left-out lines are kept.
    Lines lines = {u"G,#genre#", u"A,http://a", u"B,http://b"};
    for (int i = 0; i < 7; ++i) {
        lines.push_back(u"junk");
    }
    const ReadReport report = Extended(lines, tfDpl).report;
    EXPECT_EQ(report[Dropped::kGroup], (KindCount{2, 2}));
    EXPECT_EQ(report.unreadableLines, 7u);
    // Just the first five lines are kept while the count above goes on to 7, so the size of this
    // list must not be taken for the number of lines left out.
    EXPECT_EQ(report.leftOutLines, (std::vector<std::size_t>{4, 5, 6, 7, 8}));
    // An entry is known to be left out only after the lines below it.
    lines = {u"#EXTM3U", u"#EXTINF:-1,A", u"[none]", u"#EXTINF -1,Bad", u"#EXTINF:-1,C", u"c"};
    EXPECT_EQ(Extended(lines, tfTxt).report.leftOutLines, (std::vector<std::size_t>{2, 4}));

    // Keys in any letter case; keys that only resemble one count for nothing.
    lines = {u"#EXTM3U",
             u"#EXTINF:-1 TVG-ID=\"a\" Tvg-Logo=\"b\" CatchUp-Days=\"7\" GROUP-TITLE=\"G\",A",
             u"http://a/1",
             u"#EXTINF:-1 tvg-ids=\"a\" tvg_logo=\"b\" catchu=\"7\" xtvg-id=\"c\" "
             u"group-titles=\"G\",B",
             u"http://a/2"};
    // DPL is the target because it drops the group too, which lets one result check the four known
    // kinds at once.
    ReadReport folded = Counts(2, 0, 0, 0);
    for (const Dropped kind :
         {Dropped::kGroup, Dropped::kLogo, Dropped::kEpgId, Dropped::kCatchup}) {
        folded = With(folded, kind, 1, 2);
    }
    EXPECT_EQ(Extended(lines, tfDpl).report, With(folded, Dropped::kAttribute, 1, 4));
}

}  // namespace
