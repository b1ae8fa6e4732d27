/*
 * Cuts long input into pieces of at most kConverterPiece for the system's converter, which carries
 * a character split between two pieces over to the next call.
 */
#include "platform/TextEncoding.h"

#include "platform/TextEncodingImpl.h"

namespace platform {

TextDecoder::TextDecoder(std::string_view codePage, OnInvalid onInvalid)
    : impl_(Impl::Open(codePage, onInvalid == OnInvalid::kThrow)) {}

TextDecoder::~TextDecoder() = default;

std::uint64_t TextDecoder::Replaced() const noexcept {
    return impl_->replaced_;
}

void TextDecoder::Decode(std::string_view bytes, bool last, std::u16string& out) {
    // Runs once even for empty input, so a final empty call still reaches the converter with
    // `last` set.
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
        // Only the final piece passes on `last`: 2.5 Mi units go as 1, 1 and 0.5.
        impl_->Encode(piece, last && text.empty(), out);
    } while (!text.empty());
}

}  // namespace platform
