/*
 * Checks how a file's bytes become a pane's text in memory, with no file involved. Each shared
 * case is decoded once as a whole and again in pieces of one to four bytes, so state that the
 * decoder carries between calls is tested too. Cases that the system's own converter cannot do, or
 * does with another substitute, are left out.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "support/InPieces.h"
#include "support/PaneTextCases.h"
#include "support/SystemConverts.h"

// A file's bytes as a pane's text: the same rules on every system.

using platform::PaneTextDecoder;
using platform::TextFromFileBytes;

namespace {

std::u16string DecodeInPieces(std::string_view bytes, std::string_view codePage,
                              std::size_t pieceSize) {
    // One decoder serves all pieces, since it has to remember a cut mark, CR or character until
    // the next call. Each call adds to text, and the last flag tells it that nothing more will
    // come.
    PaneTextDecoder decoder(codePage);
    std::u16string text;
    InPieces(bytes, pieceSize,
             [&](std::string_view piece, bool last) { decoder.Decode(piece, last, text); });
    return text;
}

TEST(TextFromFileBytes, DecodesMarksCodePagesAndLineBreaks) {
    // Windows puts its own substitute for what a code page cannot decode.
    const bool replacesWithFffd = TextFromFileBytes("a\x81", "GBK") == u"a\uFFFD";
    for (const PaneTextCase& c : PaneTextCases()) {
        SCOPED_TRACE(c.name);
        // A byte order mark overrides the code page, so marked cases run even where the system
        // lacks the code page they name.
        const bool marked = platform::MarkOf(c.bytes) != platform::ByteOrderMark::kNone;
        if (!marked && !SystemConverts(c.codePage)) {
            continue;  // a code page only some systems have (GB18030 is not in Wine 8)
        }
        if (!replacesWithFffd && !marked && c.expected.find(u'\uFFFD') != std::u16string::npos) {
            continue;
        }
        const std::u16string text = TextFromFileBytes(c.bytes, c.codePage);
        EXPECT_EQ(text, c.expected) << Units(text);
        // Marks, CRs and characters cut between pieces come out the same.
        for (std::size_t size = 1; size <= 4; ++size) {
            SCOPED_TRACE("pieces of " + std::to_string(size));
            const std::u16string pieces = DecodeInPieces(c.bytes, c.codePage, size);
            EXPECT_EQ(pieces, c.expected) << Units(pieces);
        }
    }
}

TEST(UnmarkedUtf16, IsANulOnEveryOtherByteOfTheFirstLine) {
    using platform::ByteOrderMark;
    // Lengths are given because a plain literal would end at its first NUL. In the first case the
    // bytes after the line break hold no NUL and do not matter; "XX" inside the first line breaks
    // the pattern, and an empty first line or NULs alone decide nothing.
    const struct {
        std::string bytes;
        ByteOrderMark order;
    } cases[] = {
        {std::string("#\0E\0X\0\n\0\xD1\x8B", 10), ByteOrderMark::kUtf16Le},
        {std::string("\0#\0E\0\r\0\n", 8), ByteOrderMark::kUtf16Be},
        {std::string("\0A", 2), ByteOrderMark::kUtf16Be},
        {std::string("#\0E\0XX\n\0", 9), ByteOrderMark::kNone},
        {std::string("\n\0A\0", 4), ByteOrderMark::kNone},
        {std::string("\0\0\0\0", 4), ByteOrderMark::kNone},
        {"#EXTM3U\n", ByteOrderMark::kNone},
        {"", ByteOrderMark::kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::UnmarkedUtf16Of(c.bytes), c.order) << testing::PrintToString(c.bytes);
    }
}

TEST(TextFromFileBytes, RejectsBrokenMarkedText) {
    for (const auto& [name, bytes] : BrokenMarkedFiles()) {
        SCOPED_TRACE(name);
        try {
            // windows-1252 is named on purpose: a broken marked file must fail, not fall back to
            // the code page.
            TextFromFileBytes(bytes, "windows-1252");
            ADD_FAILURE() << "no exception";
        } catch (const platform::DecodeError& e) {
            EXPECT_STREQ(e.what(),
                         "No mapping for the Unicode character exists in the target multi-byte "
                         "code page");
        }
        EXPECT_THROW(DecodeInPieces(bytes, "windows-1252", 1), platform::DecodeError);
    }
}

}  // namespace
