#pragma once

// The block-wise UTF-8 check by comparisons, over one vector width's
// operations `V` (SSE2 has no byte lookup; AVX2 looks nibbles up instead),
// and the scalar finish both use. Included by one file per instruction set,
// each compiled for its own, and kept in an unnamed namespace there so that
// no copy is shared between them.

#include <cstddef>
#include <string_view>

#include "platform/Utf8Check.h"

namespace platform::detail {
namespace {

// Continues from the first byte of the block at `at` that may not be a
// character's start: the character that began before it, if any, is checked
// again with the rest, one character at a time.
inline std::size_t FinishScalar(std::string_view bytes, std::size_t at) noexcept {
    std::size_t start = at;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const auto c = static_cast<unsigned char>(bytes[at - back]);
        if ((c & 0xC0) != 0x80) {
            const std::size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (length > back) {
                start = at - back;
            }
            break;
        }
    }
    return start + Utf8ValidPrefixScalar(bytes.substr(start));
}

// Leads are told by unsigned saturating subtraction, the rest by comparing
// signed bytes, where 0x80..0xBF are -128..-65 and ASCII is above them all.
template <typename V>
std::size_t ValidPrefixBlocks(std::string_view bytes) noexcept {
    using R = typename V::Register;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    constexpr std::size_t kWidth = sizeof(R);
    const R belowLead2 = V::Set1(static_cast<char>(0xBF));  // above: a lead of two or more
    const R belowLead3 = V::Set1(static_cast<char>(0xDF));
    const R belowLead4 = V::Set1(static_cast<char>(0xEF));
    const R leadOfCont = V::Set1(-64);  // a byte below: a continuation
    const R first5 = V::Set1(static_cast<char>(0xF5));
    const R c0 = V::Set1(static_cast<char>(0xC0));
    const R fe = V::Set1(static_cast<char>(0xFE));
    const R e0 = V::Set1(static_cast<char>(0xE0));
    const R ed = V::Set1(static_cast<char>(0xED));
    const R f0 = V::Set1(static_cast<char>(0xF0));
    const R f4 = V::Set1(static_cast<char>(0xF4));
    const R a0 = V::Set1(-96);  // 0xA0
    const R x9f = V::Set1(-97);
    const R x90 = V::Set1(-112);
    const R x8f = V::Set1(-113);
    R prev = V::Zero();
    std::size_t at = 0;
    for (; at + kWidth <= size; at += kWidth) {
        const R cur = V::Load(data + at);
        // ASCII after a complete character: most blocks of a list.
        if (!V::AnyHigh(cur) && !V::EndsInLead(prev)) {
            prev = cur;
            continue;
        }
        const R p1 = V::template Prev<1>(cur, prev);
        const R p2 = V::template Prev<2>(cur, prev);
        const R p3 = V::template Prev<3>(cur, prev);
        // A continuation exactly where a lead before asks for one: a fault
        // where none is asked for and one stands, or the other way round.
        const R unasked = V::Zeros(V::Or(V::Or(V::SubsU(p1, belowLead2), V::SubsU(p2, belowLead3)),
                                         V::SubsU(p3, belowLead4)));
        R fault = V::Eq(unasked, V::Gt(leadOfCont, cur));
        // C0, C1 and F5..FF are never part of UTF-8.
        fault = V::Or(fault, V::Eq(V::MaxU(cur, first5), cur));
        fault = V::Or(fault, V::Eq(V::And(cur, fe), c0));
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        fault = V::Or(fault, V::And(V::Eq(p1, e0), V::Gt(a0, cur)));
        fault = V::Or(fault, V::And(V::Eq(p1, ed), V::Gt(cur, x9f)));
        fault = V::Or(fault, V::And(V::Eq(p1, f0), V::Gt(x90, cur)));
        fault = V::Or(fault, V::And(V::Eq(p1, f4), V::Gt(cur, x8f)));
        if (V::AnyHigh(fault)) {
            break;
        }
        prev = cur;
    }
    return FinishScalar(bytes, at);
}

}  // namespace
}  // namespace platform::detail
