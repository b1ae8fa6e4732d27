#include "playlist/M3uList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using playlist::M3uList;
using playlist::ReadM3uList;

namespace {

// Every line a list may hold beside its entries, each where it stands.
const std::string kList =
    "#EXTM3U url-tvg=\"http://e/a.xml\" tvg-shift=8\n"
    "# a comment before the first entry\n"
    "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"A HD\" group-title=\"News, Live\",A\n"
    "#EXTVLCOPT:http-user-agent=UA\n"
    "http://a/1\n"
    "http://a/2\n"
    "#EXTGRP:Sport\n"
    "#KODIPROP:inputstream=adaptive\n"
    "#EXTINF:3600,B\n"
    "rtmp://b/1\n"
    "#EXTINF:-1,NoAddress\n"
    "#EXTINF:-1 tvg-name=\"C\",\n"
    "udp://@239.0.0.1:5000\n"
    "# the end\n";

TEST(M3uList, ReadsChannelsAndWritesThemBackAsTheyStood) {
    const M3uList list = ReadM3uList(kList);
    EXPECT_EQ(playlist::M3uText(list), kList);
    ASSERT_EQ(list.channels.size(), 3u);
    const struct {
        std::string_view name, group, tvgName;
        std::vector<std::string_view> addresses;
    } expected[] = {
        {"A", "News, Live", "A HD", {"http://a/1", "http://a/2"}},
        {"B", "Sport", "", {"rtmp://b/1"}},
        {"C", "", "C", {"udp://@239.0.0.1:5000"}},
    };
    for (std::size_t i = 0; i < list.channels.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list.channels[i].name, expected[i].name);
        EXPECT_EQ(list.channels[i].group, expected[i].group);
        EXPECT_EQ(list.channels[i].tvgName, expected[i].tvgName);
        EXPECT_EQ(list.channels[i].addresses, expected[i].addresses);
    }
    // The entry without an address is kept as a line of the next channel.
    EXPECT_TRUE(list.channels[2].text.starts_with("#EXTINF:-1,NoAddress\n"))
        << list.channels[2].text;
    EXPECT_EQ(list.trailing, "# the end");
    EXPECT_EQ(playlist::M3uText(ReadM3uList("#EXTINF:-1,A\na\n")), "#EXTM3U\n#EXTINF:-1,A\na\n");
}

TEST(M3uList, RenamesInTheEntryLineAndAddsBackupsOnce) {
    M3uList list = ReadM3uList(kList);
    list.Rename(list.channels[0], "A, renamed");
    list.Rename(list.channels[2], "C2 ");
    list.AddBackup(list.channels[1], "rtmp://b/2");
    list.AddBackup(list.channels[1], "rtmp://b/1");
    const auto entryLine = [](const playlist::M3uChannel& channel) {
        return channel.text.substr(channel.entryAt, channel.entryLength);
    };
    EXPECT_EQ(entryLine(list.channels[0]),
              "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"A HD\" group-title=\"News, Live\",A, renamed");
    EXPECT_EQ(list.channels[0].name, "A, renamed");
    EXPECT_EQ(entryLine(list.channels[2]), "#EXTINF:-1 tvg-name=\"C\",C2 ");
    EXPECT_EQ(list.channels[2].name, "C2");
    EXPECT_EQ(list.channels[1].addresses,
              (std::vector<std::string_view>{"rtmp://b/1", "rtmp://b/2"}));
    // Everything else stays as it stood.
    std::string expected = kList;
    expected.replace(expected.find(",A\n"), 3, ",A, renamed\n");
    expected.replace(expected.find("rtmp://b/1\n"), 11, "rtmp://b/1\nrtmp://b/2\n");
    expected.replace(expected.find("\"C\",\n"), 5, "\"C\",C2 \n");
    EXPECT_EQ(playlist::M3uText(list), expected);
}

// EPG addresses of a merged list are joined without repeats, into the list
// the header already has when it has one.
TEST(M3uList, MergesEpgAddressesWithoutRepeats) {
    const struct {
        std::string first, second, header;
    } cases[] = {
        {"#EXTM3U url-tvg=\"http://e/a.xml\"",
         "#EXTM3U x-tvg-url=\"http://e/a.xml, http://e/b.xml\"",
         "#EXTM3U url-tvg=\"http://e/a.xml,http://e/b.xml\""},
        {"#EXTM3U", "#EXTM3U URL-TVG=\"http://e/b.xml\"", "#EXTM3U x-tvg-url=\"http://e/b.xml\""},
        {"#EXTM3U x-tvg-url=\"a\" tvg-shift=1", "#EXTM3U", "#EXTM3U x-tvg-url=\"a\" tvg-shift=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        M3uList first = ReadM3uList(c.first + "\n#EXTINF:-1,A\na\n# after A\n");
        first.Merge(ReadM3uList(c.second + "\n#EXTINF:-1,B\nb\n"));
        EXPECT_EQ(playlist::M3uText(first),
                  c.header + "\n#EXTINF:-1,A\na\n# after A\n#EXTINF:-1,B\nb\n");
        EXPECT_EQ(first.channels.size(), 2u);
    }
}

}  // namespace

TEST(M3uList, SetsAnAttributeInPlaceOrAfterTheOthers) {
    const struct {
        std::string entry, expected;
    } cases[] = {
        {"#EXTINF:-1,A", "#EXTINF:-1 check-status=\"ok\",A"},
        {"#EXTINF:-1 group-title=\"x, y\",A, B",
         "#EXTINF:-1 group-title=\"x, y\" check-status=\"ok\",A, B"},
        {"#EXTINF:-1 check-status=\"dead\" tvg-id=\"a\",A",
         "#EXTINF:-1 check-status=\"ok\" tvg-id=\"a\",A"},
        {"#EXTINF:-1 my-check-status=\"x\",A",
         "#EXTINF:-1 my-check-status=\"x\" check-status=\"ok\",A"},
        {"#EXTINF:-1", "#EXTINF:-1 check-status=\"ok\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        M3uList list = ReadM3uList("#EXTM3U\n#EXTGRP:G\n" + c.entry + "\nhttp://a\n");
        ASSERT_EQ(list.channels.size(), 1u);
        list.SetAttribute(list.channels[0], "check-status", "ok");
        EXPECT_EQ(playlist::M3uText(list), "#EXTM3U\n#EXTGRP:G\n" + c.expected + "\nhttp://a\n");
    }
    // A group set so wins over the #EXTGRP line, as the reading has it.
    M3uList list = ReadM3uList("#EXTM3U\n#EXTGRP:G\n#EXTINF:-1,A\nhttp://a\n");
    list.SetAttribute(list.channels[0], "group-title", "dead");
    EXPECT_EQ(list.channels[0].group, "dead");
    EXPECT_EQ(list.channels[0].name, "A");
}

TEST(M3uList, PutsABackupFirstWithTheLinesBetweenLeftInPlace) {
    M3uList list = ReadM3uList(
        "#EXTM3U\n#EXTINF:-1,A\n\"http://a/1\"\n#EXTVLCOPT:x=1\nhttp://a/2\nhttp://a/3\n");
    list.Rename(list.channels[0], "A2");
    list.PutFirst(list.channels[0], 2);
    EXPECT_EQ(playlist::M3uText(list),
              "#EXTM3U\n#EXTINF:-1,A2\nhttp://a/3\n#EXTVLCOPT:x=1\nhttp://a/2\n\"http://a/1\"\n");
    EXPECT_EQ(list.channels[0].addresses,
              (std::vector<std::string_view>{"http://a/3", "http://a/2", "http://a/1"}));
}
