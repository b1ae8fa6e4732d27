#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "support/TempDir.h"

using platform::ReadFileBytes;

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadFileBytes, ReadsWholeFilesUpToTheLimit) {
    const TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        std::size_t maxBytes;
    } cases[] = {
        {"empty", "", 0},
        {"binary bytes", std::string("a\0\xFF\r\n", 5), 5},
        {"exactly the limit", std::string(10, 'x'), 10},
        {"larger than one read chunk", std::string(200 * 1024 + 3, 'y'), 1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "file";
        WriteFile(path, c.bytes);
        EXPECT_EQ(ReadFileBytes(path, c.maxBytes), c.bytes);
    }
}

TEST(ReadFileBytes, StopsOneByteOverTheLimit) {
    const TempDir dir;
    const std::string path = dir / "big";
    WriteFile(path, std::string(11, 'x'));
    EXPECT_THROW(ReadFileBytes(path, 10), platform::EMemoCapacityError);
    EXPECT_THROW(ReadFileBytes(path, 0), platform::EMemoCapacityError);
    // An endless source has no size to check first.
    EXPECT_THROW(ReadFileBytes("/dev/zero", 100 * 1024), platform::EMemoCapacityError);
}

TEST(ReadFileBytes, ReportsWhatCannotBeOpened) {
    const TempDir dir;
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing file", dir / "missing.txt",
         "Cannot open file \"" + (dir / "missing.txt") + "\". No such file or directory"},
        {"missing folder", dir / "no/such.txt",
         "Cannot open file \"" + (dir / "no/such.txt") + "\". No such file or directory"},
        {"directory", dir.path().string(),
         "Cannot open file \"" + dir.path().string() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadFileBytes(c.path, 1000);
            ADD_FAILURE() << "no exception";
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(ReadFileBytes, FailedReadIsAReadError) {
    // Opens fine, but reading at offset 0 hits unmapped memory, even for root.
    try {
        ReadFileBytes("/proc/self/mem", 1000);
        ADD_FAILURE() << "no exception";
    } catch (const platform::EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(ReadFileBytes, FifoWithoutWriterReadsEmpty) {
    const TempDir dir;
    const std::string path = dir / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(path, 1000), "");
}

TEST(SystemErrorText, DropsTrailingPunctuation) {
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::TrimErrorText("Access denied. \r\n"), "Access denied");
    EXPECT_EQ(platform::TrimErrorText("..."), "");
}

}  // namespace
