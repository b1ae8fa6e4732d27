#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "playlist/AsciiFold.h"

namespace {

// The word-at-a-time comparison must answer as the plain one for every unit
// in every place of a marker that spans more than one word, letters and
// other characters both.
template <typename CharT>
void ExpectSameAsPlainComparison() {
    constexpr std::string_view kMarker = "#ExtVlc-1:a";
    const std::basic_string<CharT> base(kMarker.begin(), kMarker.end());
    const unsigned limit = sizeof(CharT) == 1 ? 0x100 : 0x10000;
    for (std::size_t at = 0; at < base.size(); ++at) {
        SCOPED_TRACE(at);
        std::basic_string<CharT> text = base;
        for (unsigned unit = 0; unit < limit; ++unit) {
            text[at] = static_cast<CharT>(unit);
            const std::basic_string_view<CharT> view = text;
            ASSERT_EQ(playlist::StartsWithFolded<"#ExtVlc-1:a">(view),
                      playlist::StartsWithFolded(view, kMarker))
                << "unit " << unit;
        }
    }
    const std::basic_string_view<CharT> whole = base;
    EXPECT_FALSE(playlist::StartsWithFolded<"#ExtVlc-1:a">(whole.substr(0, whole.size() - 1)));
}

TEST(AsciiFoldTest, WordComparisonFoldsExactlyTheAsciiLetters) {
    ExpectSameAsPlainComparison<char>();
    ExpectSameAsPlainComparison<char16_t>();
}

}  // namespace
