#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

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

std::string NameKey(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString text = Unicode(utf8);
    if (U_SUCCESS(status)) {
        text = nfc->normalize(text, status);
    }
    text.foldCase();
    return Utf8(text);
}

}  // namespace platform
