/*
 * Checks that the save dialog's filter, the patterns of three formats and the lookups between
 * extensions and formats give fixed expected texts and values.
 */
#include "playlist/FormatExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace playlist;

namespace {

// The window shows these texts exactly; they are made from the table.
TEST(FormatExtensions, GiveTheWindowsPatterns) {
    EXPECT_EQ(std::u16string_view(kSaveDialogFilter),
              u"*.txt|*.txt|*.tv|*.tv|*.m3u|*.m3u|*.dpl|*.dpl");
    EXPECT_EQ(std::u16string_view(kFormatPatterns[tfTxt]), u"*.txt");
    EXPECT_EQ(std::u16string_view(kFormatPatterns[tfM3u]), u"*.m3u");
    EXPECT_EQ(std::u16string_view(kFormatPatterns[tfDpl]), u"*.dpl");
}

TEST(FormatExtensions, TellTheFormatOfAnExtensionInAnyCase) {
    // Several extensions lead to one format, so the way back gives just one of them: "M3u8" is
    // read as tfM3u, but tfM3u gives "m3u". Nothing is trimmed, so "txt " has no format.
    const struct {
        std::string_view extension;
        std::optional<TTargetFormat> format;
    } cases[] = {
        {"txt", tfTxt}, {"TV", tfTxt},        {"m3u", tfM3u},     {"M3u8", tfM3u},
        {"dpl", tfDpl}, {"m3", std::nullopt}, {"", std::nullopt}, {"txt ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatOfExtension(c.extension), c.format) << c.extension;
    }
    EXPECT_EQ(ExtensionOf(tfM3u), "m3u");
}

}  // namespace
