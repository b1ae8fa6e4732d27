#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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

// Each call borrows a matcher made before, with the UTF-16 buffer it reads,
// on whichever thread it runs: a matcher and a string made for each of a
// million names were most of their cost. Matching on the UTF-8 through a
// UText measured slower than this, as ICU's fast path wants UTF-16 whole.
class Pattern::Impl {
  public:
    struct Matcher {
        std::unique_ptr<icu::RegexMatcher> matcher;
        std::string replacement;  // the last one given, as UTF-8 and as made for ICU
        icu::UnicodeString madeReplacement;
        icu::UnicodeString subject;
        icu::UnicodeString result;
    };

    // A matcher lent for one call, set on `text`.
    class Lent {
      public:
        Lent(Impl& impl, std::string_view text) : impl_(impl) {
            {
                const std::lock_guard lock(impl_.mutex_);
                if (!impl_.idle_.empty()) {
                    matcher_ = std::move(impl_.idle_.back());
                    impl_.idle_.pop_back();
                }
            }
            UErrorCode status = U_ZERO_ERROR;
            if (!matcher_) {
                matcher_ = std::make_unique<Matcher>();
                matcher_->matcher.reset(impl_.pattern->matcher(status));
                if (U_FAILURE(status)) {
                    throw std::runtime_error(std::string("no matcher: ") + u_errorName(status));
                }
            }
            // Into the UTF-16 the matcher keeps, which grows to the longest
            // text once: ICU matches text held whole in UTF-16 on its fast path.
            const auto size = static_cast<std::int32_t>(text.size());
            std::int32_t length = 0;
            char16_t* buffer = matcher_->subject.getBuffer(size + 1);
            u_strFromUTF8WithSub(buffer, matcher_->subject.getCapacity(), &length, text.data(),
                                 size, 0xFFFD, nullptr, &status);
            matcher_->subject.releaseBuffer(U_SUCCESS(status) ? length : 0);
            if (U_FAILURE(status)) {
                throw std::runtime_error(std::string("no text: ") + u_errorName(status));
            }
            matcher_->matcher->reset(matcher_->subject);
        }
        ~Lent() {
            if (matcher_) {
                const std::lock_guard lock(impl_.mutex_);
                impl_.idle_.push_back(std::move(matcher_));
            }
        }
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

        icu::RegexMatcher& operator*() const noexcept { return *matcher_->matcher; }
        const icu::UnicodeString& Replacement(std::string_view utf8) {
            if (matcher_->replacement != utf8) {
                matcher_->replacement.assign(utf8);
                matcher_->madeReplacement = Unicode(utf8);
            }
            return matcher_->madeReplacement;
        }
        // Emptied for the text a replacement makes; it keeps its room.
        icu::UnicodeString& Result() {
            matcher_->result.remove();
            return matcher_->result;
        }

      private:
        Impl& impl_;
        std::unique_ptr<Matcher> matcher_;
    };

    std::unique_ptr<icu::RegexPattern> pattern;

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Matcher>> idle_;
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
    Impl::Lent matcher(*impl_, text);
    UErrorCode status = U_ZERO_ERROR;
    return (*matcher).find(status) && U_SUCCESS(status);
}

std::string Pattern::ReplaceAll(std::string_view text, std::string_view replacement) const {
    Impl::Lent matcher(*impl_, text);
    UErrorCode status = U_ZERO_ERROR;
    // As RegexMatcher::replaceAll does, into the matcher's own buffer; a
    // text without a match comes back as it was, untouched by UTF-16.
    if (!(*matcher).find(status) || U_FAILURE(status)) {
        return std::string(text);
    }
    const icu::UnicodeString& with = matcher.Replacement(replacement);
    icu::UnicodeString& replaced = matcher.Result();
    do {
        (*matcher).appendReplacement(replaced, with, status);
    } while (U_SUCCESS(status) && (*matcher).find(status) && U_SUCCESS(status));
    (*matcher).appendTail(replaced);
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
