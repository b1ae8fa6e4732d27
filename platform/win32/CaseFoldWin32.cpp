/*
 * Folds case through a table of 0x10000 entries, built on first use and shared by both exported
 * functions from then on. FoldCase reads one entry, while CaseVariants scans the whole table for
 * other characters with the same entry. Characters from U+10000 up have no entry and come back
 * unchanged.
 */
#include <windows.h>

#include <array>
#include <memory>

#include "platform/CaseFold.h"

namespace platform {
namespace {

using FoldTable = std::array<char16_t, 0x10000>;

// The whole plane is mapped in two calls, once, rather than a call per
// character of every text looked through.
const FoldTable& Table() {
    static const std::unique_ptr<FoldTable> table = [] {
        auto folded = std::make_unique<FoldTable>();
        std::array<wchar_t, 0x10000> plane{};
        for (std::size_t c = 0; c < plane.size(); ++c) {
            // A lone surrogate is no character: it stays as it is.
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            // A space stands in for these, so the text keeps its length and slot c of the result
            // still belongs to c. The last loop gives them their own value back.
            plane[c] = static_cast<wchar_t>(surrogate || c == 0 ? L' ' : c);
        }
        std::array<wchar_t, 0x10000> upper{};
        std::array<wchar_t, 0x10000> lower{};
        const int size = static_cast<int>(plane.size());
        // Upper case first, then the lower case of that: 'a' and 'A' both pass through 'A' to 'a'.
        // If either call fails, each character folds to itself.
        const bool mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, plane.data(),
                                          size, upper.data(), size, nullptr, nullptr, 0) == size &&
                            LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, upper.data(),
                                          size, lower.data(), size, nullptr, nullptr, 0) == size;
        for (std::size_t c = 0; c < folded->size(); ++c) {
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            (*folded)[c] = static_cast<char16_t>(mapped && !surrogate && c != 0 ? lower[c] : c);
        }
        return folded;
    }();
    return *table;
}

}  // namespace

char32_t FoldCase(char32_t c) noexcept {
    return c < 0x10000 ? Table()[c] : c;
}

// The character itself comes first, then the others in ascending order.
std::vector<char32_t> CaseVariants(char32_t c) {
    std::vector<char32_t> variants{c};
    if (c >= 0x10000) {
        return variants;
    }
    const FoldTable& table = Table();
    const char16_t folded = table[c];
    for (std::size_t v = 0; v < table.size(); ++v) {
        if (v != c && table[v] == folded) {
            variants.push_back(static_cast<char32_t>(v));
        }
    }
    return variants;
}

}  // namespace platform
