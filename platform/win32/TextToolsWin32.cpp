/*
 * Searches and replaces by regular expression, orders names and builds case-folded name keys, all
 * over UTF-8 text. Each call widens its arguments to UTF-16, works there and narrows any resulting
 * text back. A pattern's expression and a collation's flags are settled in the constructors; the
 * const methods only read them.
 */
#include <regex>
#include <stdexcept>
#include <string>

#include "platform/CaseFold.h"
#include "platform/TextTools.h"
#include "platform/win32/Handle.h"

// Names compare and sort through the system's own functions; expressions go
// through the C++ library's, on UTF-16, as the system keeps text.

namespace platform {

class Pattern::Impl {
  public:
    std::wregex expression;
};

// The expression is compiled here, so a malformed one fails construction and no search has to
// parse it again.
Pattern::Pattern(std::string_view utf8, bool ignoreCase) : impl_(std::make_unique<Impl>()) {
    try {
        impl_->expression.assign(
            win32::WideOf(utf8),
            std::regex_constants::ECMAScript | (ignoreCase ? std::regex_constants::icase
                                                           : std::regex_constants::syntax_option_type{}));
    } catch (const std::regex_error& e) {
        // The library does not say where it stopped.
        throw PatternError(e.what(), std::nullopt);
    }
}
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::Finds(std::string_view text) const {
    return std::regex_search(win32::WideOf(text), impl_->expression);
}

// The replacement follows the library's default format: $1 inserts the first group, $& the whole
// match, $$ a dollar sign.
std::string Pattern::ReplaceAll(std::string_view text, std::string_view replacement) const {
    return win32::Utf8Of(
        std::regex_replace(win32::WideOf(text), impl_->expression, win32::WideOf(replacement)));
}

class Collation::Impl {
  public:
    DWORD flags = SORT_DIGITSASNUMBERS;
};

Collation::Collation() : impl_(std::make_unique<Impl>()) {
    // Systems before Windows 7 have no numeric ordering: names then sort as
    // text.
    if (CompareStringEx(LOCALE_NAME_USER_DEFAULT, impl_->flags, L"2", 1, L"10", 2, nullptr, nullptr,
                        0) == 0) {
        // An unsupported flag makes the trial return 0, which no successful comparison does.
        impl_->flags = 0;
    }
}

Collation::~Collation() = default;
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;

int Collation::Compare(std::string_view a, std::string_view b) const {
    const std::wstring wideA = win32::WideOf(a);
    const std::wstring wideB = win32::WideOf(b);
    const int order = CompareStringEx(LOCALE_NAME_USER_DEFAULT, impl_->flags, wideA.data(),
                                      static_cast<int>(wideA.size()), wideB.data(),
                                      static_cast<int>(wideB.size()), nullptr, nullptr, 0);
    // Success gives 1, 2 or 3, so subtracting CSTR_EQUAL, which is 2, leaves -1, 0 or 1. A 0 means
    // failure, not equality; UTF-16 unit order then decides.
    return order == 0 ? wideA.compare(wideB) : order - CSTR_EQUAL;
}

// Composing comes before folding: e followed by U+0301 becomes the single unit U+00E9, so both
// spellings fold alike and share one key.
std::string NameKey(std::string_view utf8) {
    std::wstring text = win32::WideOf(utf8);
    if (!text.empty()) {
        const int length = static_cast<int>(text.size());
        // Without a buffer the call only estimates the room; the second call's count sets the real
        // length. If either fails, the text is folded uncomposed.
        const int room = NormalizeString(NormalizationC, text.data(), length, nullptr, 0);
        if (room > 0) {
            std::wstring normal(static_cast<std::size_t>(room), L'\0');
            const int made =
                NormalizeString(NormalizationC, text.data(), length, normal.data(), room);
            if (made > 0) {
                normal.resize(static_cast<std::size_t>(made));
                text = std::move(normal);
            }
        }
    }
    for (wchar_t& c : text) {
        // Surrogates stay as they are: the fold table is the plane's.
        if (c < 0xD800 || c > 0xDFFF) {
            c = static_cast<wchar_t>(FoldCase(c));
        }
    }
    return win32::Utf8Of(text);
}

}  // namespace platform
