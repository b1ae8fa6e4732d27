#include "playlist/M3uList.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;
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

// What a channel says, as one text to compare.
std::string Described(const playlist::M3uChannel& channel) {
    std::string described;
    for (const std::string_view part :
         {channel.text, channel.name, channel.group, channel.tvgName}) {
        described += part;
        described += '|';
    }
    for (const std::string_view address : channel.addresses) {
        described += address;
        described += '|';
    }
    return described + std::to_string(channel.entryAt) + "," + std::to_string(channel.entryLength);
}

struct Reading {
    std::string header;
    std::vector<std::string> channels;
    std::string trailing;
    bool operator==(const Reading&) const = default;
};

// Read as the program reads a list that comes in pieces: only what the
// reader still needs is kept, copied into a new window each time.
Reading InPieces(std::string_view text, std::size_t piece) {
    Reading read;
    playlist::M3uReader reader(
        [&read](playlist::M3uChannel& channel) { read.channels.push_back(Described(channel)); });
    std::string window;
    std::size_t windowAt = 0;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        window += text.substr(at, piece);
        const std::size_t cut = window.rfind('\n') + 1;
        if (cut == 0) {
            continue;
        }
        reader.Read(std::string_view(window).substr(0, cut), windowAt);
        const std::size_t from = reader.Needed();
        std::string next = window.substr(from - windowAt);
        window.assign(std::string(window.size(), '#'));  // what is not kept may not be read
        window = std::move(next);
        windowAt = from;
    }
    reader.Read(window, windowAt);
    reader.Finish();
    read.header = reader.Header();
    read.trailing = std::string(reader.Trailing());
    return read;
}

// A list read in pieces of any size gives the channels, header and trailing
// lines it gives read whole, also where a group, a backup or the lines of an
// entry without an address stand in earlier pieces than their channel.
TEST(M3uList, ReadsInPiecesAsWhole) {
    const std::string lists[] = {
        kList,
        "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a\r\n#EXTGRP:Late\r\n# note\r\nhttp://a2\r\n"
        "#EXTINF:-1,B\r\nhttp://b\r\n",
        "\n\n#EXTINF:-1,NoHeader\nx\n#EXTGRP:G\n#EXTINF:-1,NoAddress\n\n#EXTINF:-1,C\nc\n",
        // C's group is the one before A's backup: B, without an address, had one of its own.
        "#EXTM3U\n#EXTINF:-1,A\na\n#EXTGRP:X\na2\n#EXTINF:-1 group-title=\"Own\",B\n"
        "#EXTINF:-1,C\nc\n",
        // The reading ends at a NUL.
        "#EXTM3U\n#EXTINF:-1,A\na\n#EXTINF:-1,B\nb\0#EXTINF:-1,C\nc\n"s,
    };
    for (const std::string& list : lists) {
        const M3uList whole = ReadM3uList(list);
        Reading expected{whole.header, {}, std::string(whole.trailing)};
        for (const playlist::M3uChannel& channel : whole.channels) {
            expected.channels.push_back(Described(channel));
        }
        for (const std::size_t piece : {1, 2, 3, 5, 8, 13, 64, 4096}) {
            SCOPED_TRACE(list.substr(0, 40) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(InPieces(list, piece), expected);
        }
    }
}

// Lines after one list's last channel go before the next list's first, and
// the lines around merged lists join with one break.
TEST(M3uList, MergesTrailingLinesIntoTheNextList) {
    M3uList first = ReadM3uList("#EXTM3U\n#EXTINF:-1,A\na\n# after A\n");
    first.Merge(ReadM3uList("#EXTM3U\n# only a note\n"));
    first.Merge(ReadM3uList("#EXTM3U\n#EXTINF:-1,B\nb\n"));
    EXPECT_EQ(playlist::M3uText(first),
              "#EXTM3U\n#EXTINF:-1,A\na\n# after A\n# only a note\n#EXTINF:-1,B\nb\n");
    EXPECT_EQ(playlist::JoinedLines("", "b"), "b");
    EXPECT_EQ(playlist::JoinedLines("a", ""), "a");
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
