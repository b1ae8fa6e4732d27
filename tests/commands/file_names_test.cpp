/*
 * Checks how a path typed in UTF-8 turns into the bytes of a name on disk for a given character
 * set, and the message for a name that set cannot hold. One temporary folder is filled first, then
 * a table of cases is looked up in it, so each expected name depends on which files already exist.
 * The character set is passed as an argument, so the tests need no locale installed.
 */
#include "ui/commands/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace {

// 频道 and 新闻 in GB18030, and names in UTF-8.
const std::string kChannelsGb = "\xC6\xB5\xB5\xC0";
const std::string kNewsGb = "\xD0\xC2\xCE\xC5";
const std::string kChannels = "频道";
const std::string kNews = "新闻";
const std::string kList = "列表";

struct NameCase {
    const char* name;
    std::string codePage;
    std::string typed;  // UTF-8, below the folder
    // The expected bytes below the folder; nullopt when no path should come back.
    std::optional<std::string> found;
};

// The folder holds 频道.m3u named in GB18030, 新闻.m3u named in UTF-8, and a
// folder 列表 named in UTF-8.
TEST(LocalFileName, NamesFilesInTheLocalesCharacterSetWhereTheyAreSo) {
    const TempDir dir;
    const std::string root = dir.path().string() + "/";
    std::ofstream(root + kChannelsGb + ".m3u") << "#EXTM3U\n";
    // Only the .m3u exists, so under ISO-8859-2 新闻.m3u is found by its UTF-8 name while 新闻.txt, a
    // new name, gives nullopt.
    std::ofstream(root + kNews + ".m3u") << "#EXTM3U\n";
    std::filesystem::create_directory(root + kList);
    const NameCase cases[] = {
        {"a UTF-8 locale takes the name as it is", "UTF-8", kChannels + ".m3u", kChannels + ".m3u"},
        {"a file named in the locale's character set", "GB18030", kChannels + ".m3u",
         kChannelsGb + ".m3u"},
        {"a file Qt listed under its UTF-8 name", "GB18030", kNews + ".m3u", kNews + ".m3u"},
        {"a new file in the locale's character set", "GB18030", kNews + ".txt", kNewsGb + ".txt"},
        {"a new file in a folder named in UTF-8", "GB18030", kList + "/" + kChannels + ".dpl",
         kList + "/" + kChannelsGb + ".dpl"},
        {"ASCII is ASCII in either", "ISO-8859-2", "list.m3u", "list.m3u"},
        {"a new name the character set cannot hold", "ISO-8859-2", kNews + ".txt", std::nullopt},
        {"an existing one it cannot hold, by its UTF-8 name", "ISO-8859-2", kNews + ".m3u",
         kNews + ".m3u"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<platform::Path> path =
            commands::LocalFileName(root + c.typed, c.codePage);
        // Ends the test on a mismatch, so path is not dereferenced below when it is empty.
        ASSERT_EQ(path.has_value(), c.found.has_value());
        if (c.found) {
            EXPECT_EQ(path->string(), root + *c.found);
        }
    }
}

TEST(LocalFileName, TellsWhichCharacterSetCannotHoldAName) {
    EXPECT_EQ(commands::UnrepresentableNameText(u"新闻.txt", "ISO-8859-2"),
              u"文件名“新闻.txt”不能用本地区的字符集 ISO-8859-2 表示，没有保存。请换一个名字。");
}

}  // namespace
