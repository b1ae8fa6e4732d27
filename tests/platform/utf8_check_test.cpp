#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Utf8Check.h"

namespace {

using namespace std::string_literals;

// Each way of checking gives the same prefix.
std::size_t CheckedAlike(std::string_view bytes) {
    const std::size_t scalar = platform::detail::Utf8ValidPrefixScalar(bytes);
    EXPECT_EQ(platform::detail::Utf8ValidPrefixSse2(bytes), scalar);
    if (platform::detail::HasAvx2()) {
        EXPECT_EQ(platform::detail::Utf8ValidPrefixAvx2(bytes), scalar);
    }
    EXPECT_EQ(platform::Utf8ValidPrefix(bytes), scalar);
    return scalar;
}

struct PrefixCase {
    const char* name;
    std::string bytes;  // a character or a fault, put at every place of a block
    std::size_t valid;  // how many of its bytes are valid
};

TEST(Utf8Check, StopsAtTheFirstFaultWhereverItStands) {
    const PrefixCase cases[] = {
        {"two bytes", "\xC2\x80", 2},
        {"three bytes", "\xE4\xB8\xAD", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"highest", "\xF4\x8F\xBF\xBF", 4},
        {"last before surrogates", "\xED\x9F\xBF", 3},
        {"C0 and C1 lead nothing", "\xC0\x80", 0},
        {"C1", "\xC1\xBF", 0},
        {"F5 and above", "\xF5\x80\x80\x80", 0},
        {"FF", "\xFF", 0},
        {"overlong three", "\xE0\x9F\xBF", 0},
        {"overlong four", "\xF0\x8F\xBF\xBF", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lone continuation", "\x80", 0},
        {"lead without continuation", "\xE4\x41", 0},
        {"continuation too many", "\xC2\x80\x80", 2},
        {"lead cut by a lead", "\xE4\xB8\xE4\xB8\xAD", 0},
    };
    for (const PrefixCase& c : cases) {
        // Before, across and after the ends of 16- and 32-byte blocks, with
        // text after it that a check running on would wrongly take.
        for (std::size_t at = 0; at < 70; ++at) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            const std::string bytes = std::string(at, 'a') + c.bytes + std::string(40, 'b');
            const std::size_t whole = c.valid == c.bytes.size() ? bytes.size() : at + c.valid;
            EXPECT_EQ(CheckedAlike(bytes), whole);
        }
    }
}

TEST(Utf8Check, ACharacterCutAtTheEndIsLeftOut) {
    const std::string text = "名称,http://例子/" + std::string(40, 'x') + "中";
    for (std::size_t size = 0; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        const std::size_t valid = CheckedAlike(std::string_view(text).substr(0, size));
        EXPECT_LE(size - valid, 2u);
        EXPECT_EQ(platform::detail::Utf8ValidPrefixScalar(text.substr(0, valid)), valid);
    }
}

}  // namespace
