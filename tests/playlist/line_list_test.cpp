/*
 * Pins down how TStringList turns text into lines and back. SetText splits at CR LF, lone CR or
 * lone LF, while Text writes CR LF after each line, so a round trip normalises the breaks. Reading
 * by an index outside the list must throw an error that carries this index.
 */
#include <gtest/gtest.h>

#include <string>

#include "playlist/TStringList.h"
#include "test_text.h"

using playlist::EStringListError;
using playlist::TStringList;

namespace {

struct SplitCase {
    const char* what;
    std::u16string text;
    Lines lines;
};

TEST(LineListTest, SplitsTextIntoLines) {
    // A break ends a line rather than separating two, so "a\n\n" gives "a" and one empty line, not
    // two. CR LF counts once, but in "a\n\rb" the LF ends "a" and the CR ends an empty line.
    const SplitCase cases[] = {
        {"empty text", u"", {}},
        {"no break", u"a", {u"a"}},
        {"CR LF", u"a\r\nb\r\n", {u"a", u"b"}},
        {"empty line kept", u"a\r\n\r\nb\r\n", {u"a", u"", u"b"}},
        {"lone CR", u"a\rb", {u"a", u"b"}},
        {"lone LF", u"a\nb", {u"a", u"b"}},
        {"LF CR is two breaks", u"a\n\rb", {u"a", u"", u"b"}},
        {"only CR LF", u"\r\n", {u""}},
        {"final lone CR adds nothing", u"a\r", {u"a"}},
        {"two final breaks", u"a\n\n", {u"a", u""}},
        {"NUL ends the text", std::u16string(u"a\r\nb\0c\r\nd", 10), {u"a", u"b"}},
        {"leading NUL", std::u16string(u"\0a", 2), {}},
        {"blanks, tabs and BOM kept", u"\uFEFF a\t\r\n", {u"\uFEFF a\t"}},
        {"other control characters kept", u"a\x0B\x0C\x01z", {u"a\x0B\x0C\x01z"}},
        {"Chinese", u"央视一套,http://x\r\n", {u"央视一套,http://x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines);
    }
}

TEST(LineListTest, TextEndsEveryLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.Text(), u"");
    list.Add(u"a");
    list.Add(u"");
    // Several arguments form one line, so the count below is 3, not 5.
    list.Add(u"b", u",", u"c");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(), u"a\r\n\r\nb,c\r\n");
}

TEST(LineListTest, SetTextReplacesAndAddAppends) {
    TStringList list;
    list.Add(u"old");
    list.SetText(u"x\ny");
    // "y" had no break after it, yet "z" must start a new line instead of extending it.
    list.Add(u"z");
    EXPECT_EQ(LinesOf(list), (Lines{u"x", u"y", u"z"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(LineListTest, ReadingOutsideTheListFailsWithTheIndex) {
    TStringList list;
    list.SetText(u"a\r\nb\r\n");
    // Valid indexes are 0 and 1, so 2, equal to the count, is the first one past the end.
    for (std::ptrdiff_t index : {-1, 2, 3, -100}) {
        SCOPED_TRACE(index);
        try {
            (void)list[index];
            ADD_FAILURE() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Index(), index);
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    EXPECT_THROW((void)TStringList()[0], EStringListError);
}

}  // namespace
