/*
 * Pins down the exact wording of file errors, of the system's error texts and of paths shown to
 * the user. The first cases expect English text, so they rest on no other message locale being in
 * force. The later ones put a Czech ISO-8859-2 locale in place and still expect UTF-8, or skip
 * where ScopedLocale gives a reason.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "support/ScopedLocale.h"

using platform::FileError;
using platform::FileOp;

namespace {

TEST(FileError, GivesTheUsersMessage) {
    const struct {
        FileOp op;
        int errnum;
        const char* message;
    } cases[] = {
        {FileOp::kOpen, ENOENT, "Cannot open file \"dir/Café.txt\". No such file or directory"},
        {FileOp::kCreate, EACCES, "Cannot create file \"dir/Café.txt\". Permission denied"},
        {FileOp::kRead, EIO, "Stream read error"},
        {FileOp::kWrite, ENOSPC, "Stream write error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const FileError error(c.op, "dir/Café.txt", c.errnum);
        EXPECT_STREQ(error.what(), c.message);
    }
}

TEST(FileError, NamesTheBackupOfAFileLeftPartWritten) {
    const FileError error(FileOp::kWrite, "dir/list.dpl", ENOSPC, "dir/list.dpl.plc-backup");
    EXPECT_STREQ(error.what(),
                 "Stream write error; the file could not be put back as it was; its old "
                 "content is in \"dir/list.dpl.plc-backup\"");
}

TEST(SystemErrorText, EndsWithoutPeriodOrBlanks) {
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::SystemErrorText(98765), "Unknown error 98765");
    for (int errnum = 1; errnum < 140; ++errnum) {
        const std::string text = platform::SystemErrorText(errnum);
        // An ASSERT, because back() on an empty string is undefined behaviour and the next two
        // checks call it.
        ASSERT_FALSE(text.empty()) << errnum;
        // Where char is signed, the last byte of a UTF-8 character would be negative and compare
        // as less than a blank without the cast.
        EXPECT_GT(static_cast<unsigned char>(text.back()), ' ') << errnum;
        EXPECT_NE(text.back(), '.') << errnum;
    }
}

// The C library gives its messages in the character set of the locale in
// force, which the window sets from the environment.
TEST(SystemErrorText, IsUtf8InALocaleThatIsNot) {
    const ScopedLocale czech("cs_CZ", "ISO-8859-2");
    if (!czech.SkipReason().empty()) {
        GTEST_SKIP() << czech.SkipReason();
    }
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "Adresář nebo soubor neexistuje");
    EXPECT_STREQ(FileError(FileOp::kOpen, "a.txt", ENOENT).what(),
                 "Cannot open file \"a.txt\". Adresář nebo soubor neexistuje");
}

TEST(DisplayPath, DecodesThePathInTheSystemCodePage) {
    if (platform::SystemCodePage() == "UTF-8") {
        EXPECT_EQ(platform::DisplayPath("dir/Café.txt"), "dir/Café.txt");
        EXPECT_EQ(platform::DisplayPath("dir/\xFF.txt"), "dir/\uFFFD.txt");
    }

    // The system code page is read once per process, so a process of its own
    // starts in the Czech locale.
    const ScopedLocale czech("cs_CZ", "ISO-8859-2");
    if (!czech.SkipReason().empty()) {
        GTEST_SKIP() << czech.SkipReason();
    }
    // The threadsafe style starts the test program again for the child. A merely forked child
    // would inherit the code page that the first check above has already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the exit code comes back from the child, so its checks fold into one bool. Café.txt is
    // valid UTF-8 and stays as it is even under ISO-8859-2. _Exit runs no destructors, hence the
    // RemoveFiles call by hand.
    EXPECT_EXIT(
        {
            const bool czechPath =
                platform::SystemCodePage() == "ISO-8859-2" &&
                platform::DisplayPath("Mal\xE1 \xE8\xED\x73la.txt") == "Malá čísla.txt" &&
                platform::DisplayPath("Café.txt") == "Café.txt";
            czech.RemoveFiles();
            // No exit handlers: the leak checker would count the test's objects.
            std::_Exit(czechPath ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
