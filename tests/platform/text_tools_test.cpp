/*
 * Holds name keys, name order and find-and-replace to small tables of examples, so a row belongs
 * here only if the engines of both systems agree on it.
 */
#include "platform/TextTools.h"

#include <gtest/gtest.h>

#include <string>

// How names compare and sort for the list operations, on both systems.

namespace {

TEST(NameKey, IgnoresCaseAndComposition) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"CCTV-1", "cctv-1", true},
        {"Caf\xC3\xA9", "CAFE\xCC\x81", true},  // composed and decomposed é
        {"CCTV-1", "CCTV 1", false},
        {"湖南卫视", "湖南衛視", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Only the equality of two keys is tested, never their form, so the key may change as long
        // as the same names still meet. Simplified and traditional characters stay apart.
        EXPECT_EQ(platform::NameKey(c.a) == platform::NameKey(c.b), c.same);
    }
}

TEST(Collation, ComparesNumbersAsNumbers) {
    const platform::Collation collation;
    // Compared character by character, "10" would come before "2" because 1 is less than 2.
    EXPECT_LT(collation.Compare("CCTV-2", "CCTV-10"), 0);
    EXPECT_GT(collation.Compare("CCTV-10", "CCTV-9"), 0);
    EXPECT_EQ(collation.Compare("News", "News"), 0);
    EXPECT_LT(collation.Compare("Alpha", "beta"), 0);
}

// The syntax both systems' engines share, on Chinese names too.
TEST(Pattern, FindsAndReplacesInTheCommonSyntax) {
    const struct {
        const char* pattern;
        bool ignoreCase;
        const char* text;
        bool finds;
        const char* replacement;
        const char* replaced;
    } cases[] = {
        {"^CCTV-?(\\d+)", false, "CCTV1 综合", true, "CCTV-$1", "CCTV-1 综合"},
        {"\\s*(高清|HD)$", false, "湖南卫视 高清", true, "", "湖南卫视"},
        {"hd", true, "Jade HD", true, "", "Jade "},
        {"hd", false, "Jade HD", false, "", "Jade HD"},
        {"[0-9]{2,}", false, "A1 B22 C333", true, "#", "A1 B# C#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const platform::Pattern pattern(c.pattern, c.ignoreCase);
        EXPECT_EQ(pattern.Finds(c.text), c.finds);
        // Without a match the text comes back unchanged. In the last row A1 stays, since one digit
        // is fewer than the two the pattern asks for.
        EXPECT_EQ(pattern.ReplaceAll(c.text, c.replacement), c.replaced);
    }
}

TEST(Pattern, RefusesAWrongOne) {
    for (const char* wrong : {"CCTV(", "a[b", "*x"}) {
        SCOPED_TRACE(wrong);
        // The constructor itself throws, so a wrong pattern never gets as far as a search.
        EXPECT_THROW(platform::Pattern(wrong, false), platform::PatternError);
    }
}

}  // namespace
