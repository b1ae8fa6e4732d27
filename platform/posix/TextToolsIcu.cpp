#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "platform/TextTools.h"

namespace platform {

namespace {

icu::UnicodeString Unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace

class Pattern::Impl {
  public:
    std::unique_ptr<icu::RegexPattern> pattern;
};

Pattern::Pattern(std::string_view utf8, bool ignoreCase) : impl_(std::make_unique<Impl>()) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    impl_->pattern.reset(icu::RegexPattern::compile(
        Unicode(utf8), ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    if (U_FAILURE(status)) {
        throw PatternError(u_errorName(status), static_cast<std::size_t>(where.offset));
    }
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::Finds(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = Unicode(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(subject, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

std::string Pattern::ReplaceAll(std::string_view text, std::string_view replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = Unicode(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(subject, status));
    const icu::UnicodeString replaced = matcher->replaceAll(Unicode(replacement), status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument(std::string("replacement \"") + std::string(replacement) +
                                    "\": " + u_errorName(status));
    }
    return Utf8(replaced);
}

class Collation::Impl {
  public:
    std::unique_ptr<icu::Collator> collator;
};

Collation::Collation() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        impl_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("no collation: ") + u_errorName(status));
    }
    impl_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

Collation::~Collation() = default;
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;

int Collation::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    return impl_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
}

// Normalised and folded in UTF-8 as it stands: deduplicating a million
// channels makes a key of each, and the round through UTF-16 was most of
// its cost.
std::string NameKey(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::StringPiece piece(utf8.data(), static_cast<std::int32_t>(utf8.size()));
    std::string normal;
    if (U_SUCCESS(status) && nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        normal.assign(utf8);
    } else if (U_SUCCESS(status)) {
        icu::StringByteSink<std::string> sink(&normal);
        nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    }
    if (U_FAILURE(status)) {
        normal.assign(utf8);
    }
    status = U_ZERO_ERROR;
    static const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> fold(
        ucasemap_open("", U_FOLD_CASE_DEFAULT, &status), &ucasemap_close);
    std::string folded(normal.size() + normal.size() / 2 + 4, '\0');
    status = U_ZERO_ERROR;
    std::int32_t length =
        ucasemap_utf8FoldCase(fold.get(), folded.data(), static_cast<std::int32_t>(folded.size()),
                              normal.data(), static_cast<std::int32_t>(normal.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.assign(static_cast<std::size_t>(length), '\0');
        status = U_ZERO_ERROR;
        length = ucasemap_utf8FoldCase(fold.get(), folded.data(), length, normal.data(),
                                       static_cast<std::int32_t>(normal.size()), &status);
    }
    if (U_FAILURE(status)) {
        return normal;
    }
    folded.resize(static_cast<std::size_t>(length));
    return folded;
}

}  // namespace platform
