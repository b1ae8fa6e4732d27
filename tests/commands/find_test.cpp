/*
 * Checks the text search at three levels: FindText on plain strings, Finder on a pane with a
 * selection, and the conversion between UTF-8 offsets and UTF-16 units. FindText takes a selection
 * and returns the next match as a range. Feeding that range back in as the selection is what moves
 * a search on, and at either end of the text it wraps round. Finder adds the memory of the last
 * request, puts the match into the pane and gives a notice when there is none.
 */
#include "ui/commands/Find.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using commands::FindRequest;
using commands::FindText;
using commands::TextRange;

// Ranges are byte offsets into the UTF-8 text, with the end not included. An empty `found` means
// that no match exists even after wrapping.
struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    bool matchCase;
    bool up;
    TextRange selection;
    std::optional<TextRange> found;
};

// A long ASCII run puts matches past the sixteen-byte blocks the search
// looks through at a time, and near the text's end, where a block no longer
// fits.
const std::string kRun(40, 'x');

const FindCase kCases[] = {
    {"down from the caret", "ab CCTV-1 CCTV-2", "CCTV", true, false, {0, 0}, TextRange{3, 7}},
    {"down from the end of the selection",
     "ab CCTV-1 CCTV-2",
     "CCTV",
     true,
     false,
     {3, 7},
     TextRange{10, 14}},
    {"down wraps to the top", "ab CCTV-1 CCTV-2", "CCTV", true, false, {10, 14}, TextRange{3, 7}},
    {"up from the start of the selection",
     "ab CCTV-1 CCTV-2",
     "CCTV",
     true,
     true,
     {10, 14},
     TextRange{3, 7}},
    {"up wraps to the bottom", "ab CCTV-1 CCTV-2", "CCTV", true, true, {3, 7}, TextRange{10, 14}},
    {"up takes only a match ending before the selection",
     "aaaa",
     "aa",
     true,
     true,
     {1, 3},
     TextRange{2, 4}},
    {"a sole match is found again", "one CCTV", "CCTV", true, false, {4, 8}, TextRange{4, 8}},
    {"nothing matches", "ab CCTV-1", "CCTV-2", true, false, {0, 0}, std::nullopt},
    {"a match cut off by the end is none", "ab CCT", "CCTV", false, true, {6, 6}, std::nullopt},
    {"match case tells cases apart", "cctv CCTV", "CCTV", true, false, {0, 0}, TextRange{5, 9}},
    {"without match case ASCII folds", "xx cCtV", "CCTV", false, false, {0, 0}, TextRange{3, 7}},
    {"Chinese names",
     "CCTV-1,http://a\r\n凤凰卫视,http://b\r\n",
     "凤凰",
     false,
     false,
     {0, 0},
     TextRange{17, 23}},
    {"Chinese names upwards",
     "凤凰卫视,a\r\n凤凰中文,b",
     "凤凰",
     true,
     true,
     {30, 30},
     TextRange{16, 22}},
    {"non-ASCII letters fold",
     "Österreich ÖSTERREICH",
     "öster",
     false,
     true,
     {0, 0},
     TextRange{12, 18}},
    {"Greek final sigma folds as sigma", "ΟΔΟΣ", "οδος", false, false, {0, 0}, TextRange{0, 8}},
    {"a fold to another length: the Kelvin sign",
     "273 \u212A",
     "k",
     false,
     false,
     {0, 0},
     TextRange{4, 7}},
    {"one character is not folded into two",
     "Straße",
     "strasse",
     false,
     false,
     {0, 0},
     std::nullopt},
    {"past the first block", kRun + "News HD", "news", false, false, {0, 0}, TextRange{40, 44}},
    {"at the very end", kRun + "end", "END", false, false, {0, 0}, TextRange{40, 43}},
    {"at the very end upwards", kRun + "ab", "b", true, true, {42, 42}, TextRange{41, 42}},
    {"at the very start upwards", "a" + kRun, "a", true, true, {1, 1}, TextRange{0, 1}},
    {"an empty needle finds nothing", "abc", "", false, false, {0, 0}, std::nullopt},
    {"an ill-formed byte matches itself only",
     "a\xFF"
     "b",
     "\xFF"
     "B",
     false,
     false,
     {0, 0},
     TextRange{1, 3}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindTextTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTextTest, FindsTheNextMatchInItsDirection) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindText(c.text, FindRequest{c.needle, c.matchCase, c.up}, c.selection), c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTextTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FindCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique. "down from the caret" becomes
                             // down_from_the_caret, so two case names must not differ in
                             // punctuation alone.
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values other than EOF, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// Every match of a long text, each from the one before, in both directions:
// the blocks the search looks through must neither skip nor invent one.
TEST(FindText, VisitsEveryMatchOnceEachWay) {
    std::string text;
    std::vector<TextRange> matches;
    for (int i = 0; i < 300; ++i) {
        // Runs of 0 to 36 letters shift each match against the block boundaries. The runs of 'C'
        // also put a false start, the needle's first letter, at every place before the match.
        text += std::string(static_cast<std::size_t>(i % 37), i % 2 == 0 ? 'k' : 'C');
        matches.push_back({text.size(), text.size() + 4});
        text += i % 3 == 0 ? "Cctv" : "cCTV";
    }
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "up" : "down");
        // An empty range at the end the search starts from, so that the first step finds the
        // nearest match without wrapping.
        TextRange at = up ? TextRange{text.size(), text.size()} : TextRange{0, 0};
        for (std::size_t n = 0; n < matches.size(); ++n) {
            const auto found = FindText(text, FindRequest{"cctv", false, up}, at);
            ASSERT_TRUE(found);
            // Upwards the list is read backwards: step 0 expects match 299, step 299 expects match
            // 0.
            ASSERT_EQ(*found, matches[up ? matches.size() - 1 - n : n]);
            at = *found;
        }
        // One step past the last match wraps to the one the walk began with.
        EXPECT_EQ(FindText(text, FindRequest{"cctv", false, up}, at),
                  matches[up ? matches.size() - 1 : 0]);
    }
}

TEST(Finder, FindAgainKeepsTheDialogsRequestAndTellsWhenNothingMatches) {
    // The least a Finder needs: a text and a selection that Select overwrites, so the test can
    // read where each search ended.
    struct Pane : commands::FindPane {
        std::string text = "CCTV-1 cctv-2";
        TextRange selection;
        std::string_view Utf8() override { return text; }
        TextRange Selection() override { return selection; }
        void Select(TextRange range) override { selection = range; }
    } pane;
    std::vector<std::u16string> notices;
    const auto notice = [&](std::u16string_view text) { notices.emplace_back(text); };
    commands::Finder finder;

    // With no earlier request there is nothing to repeat: the call returns false, and the check
    // for empty notices below shows that it does so silently.
    EXPECT_FALSE(finder.FindAgain(pane, false, notice));
    EXPECT_TRUE(finder.Find(pane, FindRequest{"cctv", false, false}, notice));
    EXPECT_EQ(pane.selection, (TextRange{0, 4}));
    EXPECT_TRUE(finder.FindAgain(pane, false, notice));
    EXPECT_EQ(pane.selection, (TextRange{7, 11}));
    // The direction given here holds for this one step. The stored request still says down
    // afterwards, as Last() shows.
    EXPECT_TRUE(finder.FindAgain(pane, true, notice));
    EXPECT_EQ(pane.selection, (TextRange{0, 4}));
    EXPECT_FALSE(finder.Last().up);
    EXPECT_TRUE(notices.empty());

    // A failed search leaves the old selection in place and gives exactly one notice, which quotes
    // the needle.
    EXPECT_FALSE(finder.Find(pane, FindRequest{"凤凰", true, false}, notice));
    EXPECT_EQ(pane.selection, (TextRange{0, 4}));
    EXPECT_EQ(notices, std::vector<std::u16string>{u"找不到“凤凰”。"});
}

TEST(Utf16Positions, MapToUtf8AndBack) {
    const std::string text = "a凤\U0001F4FAb";
    // Both arrays list the same character boundaries. The four characters take 1, 3, 4 and 1 bytes
    // but 1, 1, 2 and 1 units, so unit 3, inside the surrogate pair, is left out. The last entry
    // is the end of the text.
    const std::size_t offsets[] = {0, 1, 4, 8, 9};
    const std::size_t units[] = {0, 1, 2, 4, 5};
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        EXPECT_EQ(commands::Utf8OffsetOfUnits(text, units[i]), offsets[i]);
        EXPECT_EQ(commands::UnitsOfUtf8Offset(text, offsets[i]), units[i]);
    }
}

}  // namespace
