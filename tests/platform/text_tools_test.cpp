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
        EXPECT_EQ(platform::NameKey(c.a) == platform::NameKey(c.b), c.same);
    }
}

TEST(Collation, ComparesNumbersAsNumbers) {
    const platform::Collation collation;
    EXPECT_LT(collation.Compare("CCTV-2", "CCTV-10"), 0);
    EXPECT_GT(collation.Compare("CCTV-10", "CCTV-9"), 0);
    EXPECT_EQ(collation.Compare("News", "News"), 0);
    EXPECT_LT(collation.Compare("Alpha", "beta"), 0);
}

}  // namespace
