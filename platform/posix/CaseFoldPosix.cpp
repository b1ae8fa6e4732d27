#include "platform/CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

namespace platform {

char32_t FoldCase(char32_t c) noexcept {
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

std::vector<char32_t> CaseVariants(char32_t c) {
    // The closure holds what full folding relates too, such as "ss" for "ß";
    // only single characters that fold as `c` does are kept.
    icu::UnicodeSet closure(static_cast<UChar32>(c), static_cast<UChar32>(c));
    closure.closeOver(USET_CASE_INSENSITIVE);
    const char32_t folded = FoldCase(c);
    std::vector<char32_t> variants{c};
    for (int32_t r = 0; r < closure.getRangeCount(); ++r) {
        for (UChar32 v = closure.getRangeStart(r); v <= closure.getRangeEnd(r); ++v) {
            const auto variant = static_cast<char32_t>(v);
            if (variant != c && FoldCase(variant) == folded) {
                variants.push_back(variant);
            }
        }
    }
    return variants;
}

}  // namespace platform
