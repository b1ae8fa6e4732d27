#include "platform/CaseFold.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FoldCase {
    char32_t c;
    char32_t folded;
};

// ICU folds by Unicode's table, Windows by its upper then lower case: the
// letters of the lists' languages fold alike on both. Pairs that are
// Unicode's own only, such as the final sigma and the Kelvin sign, are ICU's
// alone: Wine's case mapping has neither.
const FoldCase kFolds[] = {
    // clang-format off
    {U'A', U'a'}, {U'z', U'z'}, {U'1', U'1'}, {U'Ä', U'ä'}, {U'Σ', U'σ'},
    {U'Ж', U'ж'}, {U'凤', U'凤'}, {U'Ａ', U'ａ'},
#ifndef _WIN32
    {U'ς', U'σ'}, {U'\u212A', U'k'},
#endif
    // clang-format on
};

TEST(CaseFold, FoldsEachCaseToOneCharacter) {
    for (const FoldCase& f : kFolds) {
        EXPECT_EQ(platform::FoldCase(f.c), f.folded) << static_cast<unsigned>(f.c);
    }
}

TEST(CaseFold, VariantsAreWhatFoldsAlike) {
    const auto has = [](const std::vector<char32_t>& v, char32_t c) {
        return std::find(v.begin(), v.end(), c) != v.end();
    };
    const std::vector<char32_t> k = platform::CaseVariants(U'k');
    EXPECT_TRUE(has(k, U'k') && has(k, U'K'));
    const std::vector<char32_t> sigma = platform::CaseVariants(U'Σ');
    EXPECT_TRUE(has(sigma, U'σ'));
#ifndef _WIN32
    EXPECT_TRUE(has(k, U'\u212A') && has(sigma, U'ς'));
#endif
    EXPECT_EQ(platform::CaseVariants(U'凤'), std::vector<char32_t>{U'凤'});
    for (const char32_t v : k) {
        EXPECT_EQ(platform::FoldCase(v), U'k');
    }
}

}  // namespace
