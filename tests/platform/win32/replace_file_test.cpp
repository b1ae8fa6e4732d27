/*
 * Saves over files in every state a user may have them: new, hard-linked, held open, hidden,
 * read-only, behind a symbolic link or under a very long name. Each test works in a fresh folder
 * of its own and afterwards checks the content and, in many cases, the list of names, so that a
 * leftover helper file shows up. A save goes through an object that takes the bytes first and
 * changes the target only when committed; the one-call functions are tested for the same outcome.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "platform/Errors.h"
#include "platform/PaneFile.h"
#include "platform/ReplaceFile.h"
#include "platform/win32/Handle.h"
#include "support/FileBytes.h"

namespace fs = std::filesystem;
using platform::FileError;
using platform::FileOp;
using platform::ReplaceFile;
using platform::SaveFileBytes;

namespace {

// A fresh folder for one test, removed with everything in it afterwards.
class Folder {
  public:
    Folder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / (L"plc-" + std::to_wstring(random()));
        fs::create_directories(path_);
    }
    // The destructor deletes the folder, so a copy would delete it while the other still uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ignored;
        // The prefix lifts the 260-character limit, which the deep folders of one test exceed. The
        // error code overload keeps the destructor from throwing.
        fs::remove_all(LR"(\\?\)" + path_.wstring(), ignored);
    }
    fs::path operator/(const std::wstring& name) const { return path_ / name; }
    // The names in the folder, hidden ones included.
    std::set<std::wstring> Names() const {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.insert(entry.path().filename().wstring());
        }
        return names;
    }

  private:
    fs::path path_;
};

// Wine's ntdll exports this function and Windows' does not.
bool UnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Two names with the same index on one volume are the same file. Asking for no access rights is
// enough to read it, and the two 32-bit halves are joined into one number.
std::uint64_t FileIndex(const fs::path& path) {
    const platform::win32::Handle file(::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(file.Get(), &info);
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

}  // namespace

// A new name, a file replaced whole and a file written into through one of
// its hard links: the content is the new one, and nothing is left beside it.
TEST(ReplaceFileWin32, SavesAndLeavesNothingBeside) {
    // No value in "before" means that the file does not exist, which differs from an empty one.
    // Content longer than the new text would show a tail left behind if the file were not cut to
    // size.
    const struct {
        const char* what;
        std::optional<std::string> before;
        bool linked;
    } cases[] = {
        {"new name", std::nullopt, false},
        {"existing file", "old content, longer than the new", false},
        {"existing empty file", "", false},
        {"hard-linked file", "old content, longer than the new", true},
        {"hard-linked, growing", "old", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const fs::path file = folder / L"list.dpl";
        const fs::path link = folder / L"other.dpl";
        std::set<std::wstring> names = {L"list.dpl"};
        if (c.before) {
            WriteAll(file, *c.before);
        }
        if (c.linked) {
            ASSERT_TRUE(::CreateHardLinkW(link.c_str(), file.c_str(), nullptr));
            names.insert(L"other.dpl");
        }
        // Has to be read before the save, to compare with afterwards.
        const std::uint64_t index = c.linked ? FileIndex(file) : 0;
        try {
            SaveFileBytes(file, "DAUMPLAYLIST\r\nnew content\r\n");
        } catch (const FileError& e) {
            ADD_FAILURE() << e.what() << " (error " << e.Errnum() << ")";
        }
        EXPECT_EQ(ReadAll(file), "DAUMPLAYLIST\r\nnew content\r\n");
        if (c.linked) {
            EXPECT_EQ(ReadAll(link), "DAUMPLAYLIST\r\nnew content\r\n");
            // Replacing the file would give this name a new index and leave the other link with
            // the old content.
            EXPECT_EQ(FileIndex(file), index) << "written in place";
        }
        EXPECT_EQ(folder.Names(), names);
        // A failed query returns a value with all bits set, so a missing file fails this check
        // too.
        EXPECT_EQ(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
}

// A player that holds the list open without letting it be deleted keeps it
// from being replaced; it is written into instead.
TEST(ReplaceFileWin32, AFileHeldOpenIsWrittenInPlace) {
    Folder folder;
    const fs::path file = folder / L"list.dpl";
    WriteAll(file, "old content");
    // FILE_SHARE_DELETE is left out, which blocks a rename over the file, while FILE_SHARE_WRITE
    // still lets the save write into it.
    const platform::win32::Handle player(::CreateFileW(file.c_str(), GENERIC_READ,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(player);
    if (UnderWine()) {
        GTEST_SKIP() << "Wine renames a file held open, and leaves a file of its own beside it";
    }
    SaveFileBytes(file, "new");
    EXPECT_EQ(ReadAll(file), "new");
    EXPECT_EQ(folder.Names(), std::set<std::wstring>{L"list.dpl"});
}

// NUL and its kind are devices in any folder: written to, never made files.
TEST(ReplaceFileWin32, DevicesAreWrittenAsTheyAre) {
    Folder folder;
    for (const wchar_t* device : {L"NUL", L"nul.txt"}) {
        EXPECT_NO_THROW(SaveFileBytes(folder / device, "DAUMPLAYLIST\r\n")) << device;
    }
    // The empty set shows that neither a file of that name nor a helper file was left in the
    // folder.
    EXPECT_EQ(folder.Names(), std::set<std::wstring>{});
}

TEST(ReplaceFileWin32, KeepsTheReplacedFilesAttributes) {
    Folder folder;
    const fs::path file = folder / L"list.m3u";
    WriteAll(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    SaveFileBytes(file, "new");
    EXPECT_EQ(ReadAll(file), "new");
    // The hidden attribute must come from the old file; a save to a new name gives a visible one.
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Abandoned, cancelled or refused, a save leaves the old file as it was.
TEST(ReplaceFileWin32, AFailedSaveLeavesTheFileWhole) {
    // A file with several links is written in place and others are replaced, so both ways have to
    // keep the old content until the commit.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "one link");
        Folder folder;
        const fs::path file = folder / L"list.txt";
        WriteAll(file, "old");
        if (linked) {
            ASSERT_TRUE(::CreateHardLinkW((folder / L"link.txt").c_str(), file.c_str(), nullptr));
        }
        const std::set<std::wstring> names = folder.Names();
        {
            // Leaving the block without Commit() abandons the save.
            ReplaceFile abandoned(file);
            abandoned.Write("new");
        }
        EXPECT_EQ(ReadAll(file), "old");
        platform::CancelToken cancel;
        {
            ReplaceFile cancelled(file, &cancel);
            cancelled.Write("new");
            // Cancelled after the last write, so only Commit() is left to notice it.
            cancel.Cancel();
            EXPECT_THROW(cancelled.Commit(), platform::CancelledError);
        }
        EXPECT_EQ(ReadAll(file), "old");
        // Compared once both objects are gone, so whatever they made beside the file has to be
        // gone too.
        EXPECT_EQ(folder.Names(), names);
    }
    Folder folder;
    const fs::path file = folder / L"read-only.txt";
    WriteAll(file, "old");
    // Taken off again below, because Windows does not delete a read-only file.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        SaveFileBytes(file, "new");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const FileError& e) {
        // The refusal comes at the first step, before any content is written.
        EXPECT_EQ(e.Op(), FileOp::kCreate);
        EXPECT_EQ(e.Errnum(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot create file \"")) << e.what();
    }
    EXPECT_EQ(ReadAll(file), "old");
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Joining an empty name leaves a path that ends in a separator and names no file.
    EXPECT_THROW(SaveFileBytes(folder / L"", "x"), FileError);
}

// Names past the old 260-character limit and names no ANSI code page holds.
TEST(ReplaceFileWin32, TakesLongAndUnicodeNames) {
    Folder folder;
    // Each part stays below the 255 characters a single name may have; only the whole path is too
    // long.
    fs::path deep = folder / std::wstring(120, L'a');
    deep /= std::wstring(120, L'b');
    // Creating the folders needs the prefix, but the path handed to the save and load below goes
    // without it, so they have to cope with the length themselves.
    fs::create_directories(LR"(\\?\)" + deep.wstring());
    const fs::path file = deep / L"中文频道 список.m3u";
    ASSERT_GT(file.wstring().size(), 260u);
    const std::u16string text = u"#EXTM3U\r\n#EXTINF:-1,央视\r\nhttp://a/1\r\n";
    platform::SavePaneText(file, text, "UTF-8");
    // The wrong code page does no harm, since the mark at the start of the file decides.
    EXPECT_EQ(platform::LoadPaneText(file, "windows-1252", 1 << 20), text);
    platform::SavePaneText(file, u"", "UTF-8");
    EXPECT_EQ(platform::LoadPaneText(file, "UTF-8", 1 << 20), u"");
    // Empty text is saved without a mark, so the file has no bytes at all.
    EXPECT_EQ(platform::PaneFileSizeHint(file), 0u);
}

TEST(ReplaceFileWin32, OpenFailuresNameTheFile) {
    Folder folder;
    const fs::path missing = folder / L"missing.m3u";
    // A missing file and a path that names only a folder have to fail alike, at the opening step.
    for (const fs::path& path : {missing, folder / L""}) {
        try {
            platform::LoadPaneText(path, "UTF-8", 1 << 20);
            ADD_FAILURE() << "opened " << path;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Op(), FileOp::kOpen);
            EXPECT_TRUE(std::string(e.what()).starts_with("Cannot open file \"")) << e.what();
        }
    }
}

TEST(ReplaceFileWin32, ASymbolicLinkStaysALink) {
    Folder folder;
    const fs::path file = folder / L"list.m3u";
    const fs::path link = folder / L"link.m3u";
    WriteAll(file, "old");
    // Wine 8 makes links that its own file functions do not follow.
    if (UnderWine()) {
        GTEST_SKIP() << "Wine's symbolic links are not Windows'";
    }
    // Windows grants this right only to some accounts, so a refusal skips the test.
    if (!::CreateSymbolicLinkW(link.c_str(), file.c_str(), 0)) {
        GTEST_SKIP() << "no right to make symbolic links (error " << ::GetLastError() << ")";
    }
    // The save is given the link's name but has to reach the file behind it.
    SaveFileBytes(link, "new");
    EXPECT_EQ(ReadAll(file), "new");
    // GetFileAttributesW describes the link itself, not its target, so the bit is lost if the save
    // put a plain file in its place.
    EXPECT_NE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(folder.Names(), (std::set<std::wstring>{L"link.m3u", L"list.m3u"}));
}
