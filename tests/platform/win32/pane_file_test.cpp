/*
 * Saves and loads small files in the temporary folder and compares both the raw bytes on disk and
 * the text read back. It also covers the size limit, cancelling and a file that another handle is
 * writing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/Errors.h"
#include "platform/PaneFile.h"
#include "platform/win32/Handle.h"
#include "support/FileBytes.h"

namespace fs = std::filesystem;

namespace {

// Only makes up a path; the random number keeps runs apart, and each test removes its own file.
fs::path TempFile(const std::wstring& name) {
    std::random_device random;
    return fs::temp_directory_path() / (L"plc-" + std::to_wstring(random()) + L"-" + name);
}

}  // namespace

// What the window does with a file: a pane's UTF-8 saved in a code page and
// read back, through the system's file functions.
TEST(PaneFileWin32, SavesAndLoadsAPanesText) {
    const struct {
        const char* codePage;
        std::string utf8;
        std::string file;
    } cases[] = {
        {"windows-1252", "Caf\xC3\xA9,http://a\r\n", "Caf\xE9,http://a\r\n"},
        {"UTF-8", "\xE5\xA4\xAE\xE8\xA7\x86,http://a\r\n",
         "\xEF\xBB\xBF\xE5\xA4\xAE\xE8\xA7\x86,http://a\r\n"},
        {"UTF-16LE", "A\r\n",
         std::string("\xFF\xFE"
                     "A\0\r\0\n\0",
                     8)},
        {"windows-1252", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.utf8);
        const fs::path file = TempFile(L"列表.txt");
        platform::SavePaneUtf8(file, c.utf8, c.codePage);
        EXPECT_EQ(ReadAll(file), c.file);
        EXPECT_EQ(platform::LoadPaneUtf8(file, c.codePage, 1 << 20), c.utf8);
        // The hint is the file's size plus a sixteenth, rounded down: the 20-byte UTF-8 file gives
        // 20 + 1 = 21.
        EXPECT_EQ(platform::PaneFileSizeHint(file), c.file.size() + c.file.size() / 16);
        // Empty text fits any limit, even zero, so it cannot be too large.
        if (!c.utf8.empty()) {
            EXPECT_THROW(platform::LoadPaneUtf8(file, c.codePage, c.utf8.size() / 4),
                         platform::TooLargeError);
        }
        platform::CancelToken cancel;
        // Cancelled before either call starts, so both have to notice it without finishing their
        // work.
        cancel.Cancel();
        EXPECT_THROW(platform::SavePaneUtf8(file, "other", c.codePage, &cancel),
                     platform::CancelledError);
        EXPECT_THROW(platform::LoadPaneUtf8(file, c.codePage, 1 << 20, &cancel),
                     platform::CancelledError);
        EXPECT_EQ(ReadAll(file), c.file) << "a cancelled save leaves the file as it was";
        fs::remove(file);
    }
}

// Others may read a file being loaded, but not write it.
TEST(PaneFileWin32, AFileOthersWriteIsNotOpened) {
    const fs::path file = TempFile(L"open.m3u");
    // The writer itself shares reading, so the refusal below must come from the loader, which does
    // not accept a writer beside it.
    platform::win32::Handle writer(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                 nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(writer);
    try {
        platform::LoadPaneText(file, "UTF-8", 1 << 20);
        ADD_FAILURE() << "opened a file another program writes";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Op(), platform::FileOp::kOpen);
        EXPECT_EQ(e.Errnum(), ERROR_SHARING_VIOLATION);
    }
    // The handle does not share deletion, so it has to be closed before the file can be removed.
    writer.Reset();
    fs::remove(file);
}
