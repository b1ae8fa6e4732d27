#pragma once

#include <cstddef>

namespace platform {

// A list of a million channels means buffers of hundreds of megabytes, and on
// many machines faulting them in 4 KiB at a time costs more than the work
// done in them. Asks for transparent huge pages on the whole 2 MiB pages
// inside a large buffer, before it is first written. Only advice: where the
// system declines, or has no such advice, nothing changes.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

template <typename String>
void ReserveOnHugePages(String& text, std::size_t size) {
    text.reserve(size);
    AdviseHugePages(text.data(), text.capacity() * sizeof(text[0]));
}

}  // namespace platform
