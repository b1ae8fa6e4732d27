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

TEST(TextFromFileBytes, RejectsBrokenMarkedText) {
    for (const auto& [name, bytes] : BrokenMarkedFiles()) {
        SCOPED_TRACE(name);
        try {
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
