#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "playlist/ConvertPlaylist.h"
#include "playlist/ConvertText.h"
#include "test_text.h"

using namespace playlist;

namespace {

struct Outcome {
    Lines result;
    bool notice = false;
    std::optional<std::ptrdiff_t> failedAt;
    ReadReport report;
    bool operator==(const Outcome&) const = default;
};

Outcome Convert(const std::u16string& text, TTargetFormat target, TReading reading) {
    Outcome outcome;
    TStringList result;
    try {
        outcome.notice = ConvertPlaylist(text, target, result, reading, &outcome.report);
    } catch (const EStringListError& e) {
        outcome.failedAt = e.Index();
    }
    outcome.result = LinesOf(result);
    return outcome;
}

Outcome Made(Lines result, ReadReport report) {
    Outcome outcome;
    outcome.result = std::move(result);
    outcome.report = report;
    return outcome;
}

Outcome Notice() {
    Outcome outcome;
    outcome.notice = true;
    return outcome;
}

// Counts in the order entries, without address, unreadable, extra addresses.
ReadReport Counts(std::size_t entries, std::size_t withoutAddress, std::size_t unreadable,
                  std::size_t extra) {
    ReadReport report;
    report.entries = entries;
    report.entriesWithoutAddress = withoutAddress;
    report.unreadableLines = unreadable;
    report.extraAddresses = extra;
    return report;
}

Outcome Extended(const Lines& source, TTargetFormat target) {
    return Convert(CrLfText(source), target, rdExtended);
}

std::string Shown(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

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
        EXPECT_EQ(out.result, Lines{c.name + u",http://a/1"});
        EXPECT_EQ(out.report.LeftOut(), 0u);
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
                     u"1*played*0", u"2*file*rtmp://b/2", u"2*title*B", u"2*played*0"}));
    EXPECT_FALSE(out.failedAt);
    EXPECT_EQ(
        out.report,
        (ReadReport{
            .entries = 2, .entriesWithoutAddress = 2, .unreadableLines = 1, .extraAddresses = 1}));
}

TEST(ExtendedReadingTest, RecognisesM3uAndDplAfterBlanksAndWithoutHeader) {
    // Each source in its own format: the notice shows the kind was found.
    const struct {
        const char* what;
        std::u16string text;
        TTargetFormat own;
    } cases[] = {
        {"blank lines and a mark before the header", u"\r\n \t\r\n\uFEFF#extm3u\r\n", tfM3u},
        {"no header, an entry first", u"#EXTINF:0 tvg-id=\"x\",A\r\na\r\n", tfM3u},
        {"DPL after a blank line", u"\r\n  DaumPlayList\r\n", tfDpl},
        {"anything else is TXT", u"#EXTINF-1,A\r\nA,http://a\r\n", tfTxt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(c.text, c.own, rdExtended), Notice());
    }
    // Text without lines converts to nothing, without failing.
    for (const std::u16string& text : {std::u16string(), std::u16string(u"\r\n  \r\n")}) {
        EXPECT_EQ(Convert(text, tfTxt, rdExtended), Outcome{});
    }
}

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
    EXPECT_EQ(out.result,
              (Lines{u"#EXTM3U", u"#EXTINF:-1,CCTV-1", u"http://a/1.m3u8", u"#EXTINF:-1,News, Live",
                     u"rtmp://b/2", u"#EXTINF:-1,湖南卫视", u"p3p://c/3", u"#EXTINF:-1,Multicast",
                     u"udp://@239.0.0.1:5000", u"#EXTINF:-1,CCTV-5", u"http://a/5#http://backup/5",
                     u"#EXTINF:-1,Ftp1", u"ftp1://x/y"}));
    EXPECT_EQ(out.report, Counts(6, 0, 2, 0));

    out = Extended(txt, tfDpl);
    ASSERT_EQ(out.result.size(), 1u + 6 * 3);
    EXPECT_EQ(out.result[4], u"2*file*rtmp://b/2");
    EXPECT_EQ(out.result[5], u"2*title*News, Live");

    // TXT to TXT is the notice, once a channel shows the list is TXT.
    EXPECT_EQ(Extended(txt, tfTxt), Notice());
    const Outcome none = Extended({u"<html>", u"</html>"}, tfTxt);
    EXPECT_EQ(none, Made({}, Counts(0, 0, 2, 0)));
}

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
    EXPECT_EQ(out.report, Counts(5, 1, 0, 0));

    // No failure for a title on the header line; DPL to DPL is the notice.
    EXPECT_EQ(Extended({u"DAUMPLAYLIST*title*X", u"1*file*a", u"1*title*A"}, tfM3u),
              Made({u"#EXTM3U", u"#EXTINF:-1,A", u"a"}, Counts(1, 1, 0, 0)));
    EXPECT_EQ(Extended(source, tfDpl), Notice());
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
            expected.result = LinesOf(result);
            Outcome actual = Convert(source, format, rdExact);
            EXPECT_EQ(actual.result, expected.result);
            EXPECT_EQ(actual.notice, expected.notice);
            EXPECT_EQ(actual.failedAt, expected.failedAt);
            EXPECT_EQ(actual.report.LeftOut(), 0u);
        }
    }
}

TEST(ExtendedReadingTest, ResultLimitPropagates) {
    Utf8ResultText result(20);
    EXPECT_THROW(ConvertText(std::string_view("#EXTM3U\r\n#EXTINF:-1 tvg-id=\"1\",News\r\n"
                                              "http://a/1.m3u8\r\n"),
                             tfDpl, result, rdExtended),
                 text::TooLargeError);
    EXPECT_EQ(result.Text(), "DAUMPLAYLIST\r\n");
}

}  // namespace
