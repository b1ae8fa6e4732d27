// Decodes arbitrary bytes as a file's content, whole and in pieces, and
// encodes the result again, whole and in pieces. Input byte 0 picks the code
// page, byte 1 the piece size, the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "support/InPieces.h"

namespace {

// ICU's and iconv's converters, single- and multi-byte, one stateful.
constexpr std::string_view kCodePages[] = {"UTF-8",  "GB18030",      "windows-1252",
                                           "KOI8-T", "EUC-JISX0213", "ISO-2022-JP-3"};

bool HasMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with("\xFE\xFF");
}

// A pane only ever holds CR LF breaks and no NUL.
bool IsPaneText(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\0') {
            return false;
        }
        if (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) {
            return false;
        }
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            return false;
        }
    }
    return true;
}

// Nothing when the bytes are rejected.
std::optional<std::u16string> PaneTextInPieces(std::string_view bytes, std::string_view codePage,
                                               std::size_t pieceSize) {
    platform::PaneTextDecoder decoder(codePage);
    std::u16string text;
    try {
        InPieces(bytes, pieceSize,
                 [&](std::string_view piece, bool last) { decoder.Decode(piece, last, text); });
    } catch (const platform::DecodeError&) {
        return std::nullopt;
    }
    return text;
}

std::u16string DecodeInPieces(std::string_view bytes, std::string_view codePage,
                              std::size_t pieceSize) {
    platform::TextDecoder decoder(codePage);
    std::u16string text;
    InPieces(bytes, pieceSize,
             [&](std::string_view piece, bool last) { decoder.Decode(piece, last, text); });
    return text;
}

std::string EncodeInPieces(std::u16string_view text, std::string_view codePage,
                           std::size_t pieceSize) {
    platform::TextEncoder encoder(codePage);
    std::string bytes;
    InPieces(text, pieceSize,
             [&](std::u16string_view piece, bool last) { encoder.Encode(piece, last, bytes); });
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view codePage = kCodePages[data[0] % std::size(kCodePages)];
    const std::size_t pieceSize = data[1] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    std::optional<std::u16string> text;
    try {
        text = platform::TextFromFileBytes(bytes, codePage);
    } catch (const platform::DecodeError&) {
        // Only marked text may be rejected; a code page always decodes.
        if (!HasMark(bytes)) {
            std::abort();
        }
    }
    if (text && !IsPaneText(*text)) {
        std::abort();
    }
    if (PaneTextInPieces(bytes, codePage, pieceSize) != text) {
        std::abort();
    }

    std::u16string decoded;
    platform::TextDecoder(codePage).Decode(bytes, true, decoded);
    if (DecodeInPieces(bytes, codePage, pieceSize) != decoded) {
        std::abort();
    }
    // The raw decoded text, unpaired surrogates and all, encodes the same
    // whole and in pieces.
    std::string encoded;
    platform::TextEncoder(codePage).Encode(decoded, true, encoded);
    if (EncodeInPieces(decoded, codePage, pieceSize) != encoded) {
        std::abort();
    }
    if (text) {
        (void)platform::FileBytesFromText(*text, codePage);
    }
    return 0;
}
