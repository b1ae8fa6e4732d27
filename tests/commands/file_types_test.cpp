/*
 * Checks how a filter string is split into file types, how a type is labelled, and which extension
 * a chosen type yields. Each test walks its own table of cases. The types that FileTypesOf makes
 * are also the input of ExtensionToAdd, which picks one by its index in that list.
 */
#include "ui/commands/FileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands/Commands.h"

namespace {

using commands::FileType;

// Lays the pairs end to end, so one vector comparison checks number, order and content together:
// two types give four parts.
std::vector<std::u16string> Flat(const std::vector<FileType>& types) {
    std::vector<std::u16string> parts;
    for (const FileType& type : types) {
        parts.emplace_back(type.name);
        parts.emplace_back(type.pattern);
    }
    return parts;
}

TEST(FileTypesOf, PairsNamesWithPatterns) {
    // Parts pair up from the left, so "a||b|c" gives a with an empty pattern, then b with c. A
    // name left without a partner makes no type.
    const struct {
        std::u16string_view filter;
        std::vector<std::u16string> parts;
    } cases[] = {
        {commands::kSaveFilter,
         {u"*.txt", u"*.txt", u"*.tv", u"*.tv", u"*.m3u", u"*.m3u", u"*.dpl", u"*.dpl"}},
        {u"Lists (*.m3u)|*.m3u;*.m3u8", {u"Lists (*.m3u)", u"*.m3u;*.m3u8"}},
        {u"a||b|c", {u"a", u"", u"b", u"c"}},
        {u"name without pattern", {}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Flat(commands::FileTypesOf(c.filter)), c.parts);
    }
}

// Each name and pattern shown once, so the save dialog's "*.txt" is not
// "*.txt (*.txt)".
TEST(FileTypeLabel, ShowsThePatternUnlessTheNameGivesIt) {
    // The name has to hold the whole pattern to stand alone: "Lists (*.m3u)" lacks "*.m3u8", so
    // that pattern is appended.
    const struct {
        FileType type;
        std::u16string_view label;
    } cases[] = {
        {{u"*.txt", u"*.txt"}, u"*.txt"},
        {{u"Lists", u"*.m3u"}, u"Lists (*.m3u)"},
        {{u"Lists (*.m3u)", u"*.m3u"}, u"Lists (*.m3u)"},
        {{u"Lists (*.m3u)", u"*.m3u8"}, u"Lists (*.m3u) (*.m3u8)"},
        {{u"*.m3u", u"*.m3u;*.m3u8"}, u"*.m3u (*.m3u;*.m3u8)"},
        {{u"", u"*.dpl"}, u"*.dpl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commands::FileTypeLabel(c.type), c.label);
    }
}

TEST(ExtensionToAdd, TakesTheChosenTypesElseTheDefault) {
    // Index 0 has one plain pattern, 1 a wildcard and 2 two patterns, so only 0 names a single
    // extension. The choices -1 and 7 lie outside the list and fall back to the default, which may
    // be a pattern or a bare extension.
    const std::vector<FileType> types = commands::FileTypesOf(u"*.m3u|*.m3u|All|*.*|Two|*.a;*.b");
    const struct {
        int chosen;
        std::u16string_view defaultExtension;
        std::u16string_view added;
    } cases[] = {
        {0, u"*.txt", u"m3u"},  {1, u"*.txt", u"txt"}, {2, u"*.txt", u"txt"},
        {-1, u"*.txt", u"txt"}, {7, u"dpl", u"dpl"},   {1, u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commands::ExtensionToAdd(types, c.chosen, c.defaultExtension), c.added)
            << c.chosen;
    }
}

}  // namespace
