#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// How many bytes at the start of `bytes` are complete, well-formed UTF-8
// characters: the first ill-formed byte, or a character the bytes end in the
// middle of, is where it stops. Checked 16 bytes at a time with SSE2, 32 with
// AVX2 where the processor has it.
std::size_t Utf8ValidPrefix(std::string_view bytes) noexcept;

namespace detail {

// Each way of checking, for the tests and the fuzz target to hold against
// one another; Utf8ValidPrefix() picks the fastest the processor runs.
std::size_t Utf8ValidPrefixScalar(std::string_view bytes) noexcept;
std::size_t Utf8ValidPrefixSse2(std::string_view bytes) noexcept;
std::size_t Utf8ValidPrefixAvx2(std::string_view bytes) noexcept;
bool HasAvx2() noexcept;

}  // namespace detail
}  // namespace platform
