/*
 * Drives the converters behind TextDecoder and TextEncoder, handing them pieces of at most
 * kConverterPiece and appending the results to the caller's string. While encoding, it counts
 * substituted characters and the lines they fall on, with state that carries over between pieces.
 * The whole-string helpers at the end use a temporary converter once, with `last` set.
 */
#include "platform/TextEncoding.h"

#include "platform/TextEncodingImpl.h"

#include <algorithm>

namespace platform {
namespace {

bool HasLineBreak(std::u16string_view text) noexcept {
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

TextDecoder::TextDecoder(std::string_view codePage, OnInvalid onInvalid)
    : impl_(Impl::Open(codePage, onInvalid == OnInvalid::kThrow)) {}

TextDecoder::~TextDecoder() = default;

std::uint64_t TextDecoder::Replaced() const noexcept {
    return impl_->replaced_;
}

void TextDecoder::Decode(std::string_view bytes, bool last, std::u16string& out) {
    // Runs once even for empty input, so that a final empty call still tells the converter nothing
    // follows.
    do {
        const std::string_view piece = bytes.substr(0, kConverterPiece);
        bytes.remove_prefix(piece.size());
        impl_->Decode(piece, last && bytes.empty(), out);
    } while (!bytes.empty());
}

TextEncoder::TextEncoder(std::string_view codePage) : impl_(Impl::Open(codePage)) {}

TextEncoder::~TextEncoder() = default;

std::string_view TextEncoder::Mark() const noexcept {
    return impl_->Mark();
}

void TextEncoder::Encode(std::u16string_view text, bool last, std::string& out) {
    do {
        const std::u16string_view piece = text.substr(0, kConverterPiece);
        text.remove_prefix(piece.size());
        impl_->Encode(piece, last && text.empty(), out);
        // Must follow Encode() with the same piece: the positions kept for counting are relative
        // to it.
        impl_->Encoded(piece);
    } while (!text.empty());
}

Substitutes TextEncoder::Substituted() const noexcept {
    return impl_->substituted_;
}

// Lines are only looked at between a substitute and the next line break, so
// text without substitutes costs nothing.
void TextEncoder::Impl::Substituted(std::u16string_view text, std::size_t at) noexcept {
    at = std::min(at, text.size());
    if (lineCounted_ && at > unlooked_ && HasLineBreak(text.substr(unlooked_, at - unlooked_))) {
        lineCounted_ = false;
    }
    if (!lineCounted_) {
        ++substituted_.lines;
        lineCounted_ = true;
    }
    ++substituted_.characters;
    unlooked_ = std::max(unlooked_, std::min(at + 1, text.size()));
}

void TextEncoder::Impl::Encoded(std::u16string_view text) noexcept {
    // The rest of the piece is searched now, because the next one starts again at 0; without a
    // break, its substitutes still belong to the counted line.
    if (lineCounted_ && unlooked_ < text.size() && HasLineBreak(text.substr(unlooked_))) {
        lineCounted_ = false;
    }
    unlooked_ = 0;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string text;
    TextDecoder("UTF-8").Decode(utf8, true, text);
    return text;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string utf8;
    TextEncoder("UTF-8").Encode(text, true, utf8);
    return utf8;
}

}  // namespace platform
