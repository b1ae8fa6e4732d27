#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QString>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Errors.h"
#include "platform/SaveFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

using platform::SaveFileBytes;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString Q(const std::string& path) {
    return QString::fromStdString(path);
}

std::size_t EntryCount(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator()));
}

TEST(SaveFileBytes, ReplacesContentAndKeepsPermissions) {
    namespace fs = std::filesystem;
    const TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text",
         "\xEF\xBB\xBF"
         "a,b\r\n"},
        {"binary", std::string("\0\xFF\xFE", 3)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "list.txt";
        std::ofstream(path) << "old content, longer than the new one";
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        SaveFileBytes(Q(path), c.bytes);

        EXPECT_EQ(ReadAll(path), c.bytes);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(EntryCount(dir.path()), 1u);
    }
}

TEST(SaveFileBytes, CreatesNewFile) {
    const TempDir dir;
    const std::string path = dir / "new.m3u";
    SaveFileBytes(Q(path), "#EXTM3U\r\n");
    EXPECT_EQ(ReadAll(path), "#EXTM3U\r\n");
}

TEST(SaveFileBytes, ReportsWhatCannotBeCreated) {
    const TempDir dir;
    const struct {
        const char* name;
        std::string path;
        std::string reason;
    } cases[] = {
        {"missing folder", dir / "no/such.txt", "No such file or directory"},
        {"directory", dir.path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SaveFileBytes(Q(c.path), "abc");
            ADD_FAILURE() << "no exception";
        } catch (const platform::EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file \"" + c.path + "\". " + c.reason);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(SaveFileBytes, FailedWriteLeavesOldFileWhole) {
    const TempDir dir;
    const std::string path = dir / "list.txt";
    const std::string old = "old,http://a\r\n";
    std::ofstream(path) << old;

    {
        const FileSizeLimit limit(4096);
        EXPECT_THROW(SaveFileBytes(Q(path), std::string(1 << 20, 'x')), platform::EWriteError);
    }

    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(EntryCount(dir.path()), 1u) << "temporary file left behind";
}

}  // namespace
