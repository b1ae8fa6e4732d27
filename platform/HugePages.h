#pragma once

#include <cstddef>

namespace platform {

// A list of a million channels means buffers of hundreds of megabytes, and on
// many machines faulting them in 4 KiB at a time costs more than the work
// done in them. Asks for transparent huge pages on the whole 2 MiB pages
// inside a large buffer, before it is first written. Only advice: where the
// system declines, or has no such advice, nothing changes.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

// Tells the program's allocator, while it lives, that the block of exactly
// `bytes` this thread asks for next is written whole as soon as it is taken,
// as the editor clears a document's room: faulting such a block in on
// several threads at once costs a fraction of faulting it in on one, while
// a block that may stay partly unused is better left to its first writes.
// Only advice: an allocator that does not ask changes nothing.
class FilledWhole {
  public:
    explicit FilledWhole(std::size_t bytes) noexcept : previous_(announced_) { announced_ = bytes; }
    ~FilledWhole() { announced_ = previous_; }
    FilledWhole(const FilledWhole&) = delete;
    FilledWhole& operator=(const FilledWhole&) = delete;

    // The size announced on this thread; 0 for none.
    static std::size_t Announced() noexcept { return announced_; }

  private:
    static inline thread_local std::size_t announced_ = 0;
    std::size_t previous_;
};

template <typename String>
void ReserveOnHugePages(String& text, std::size_t size) {
    text.reserve(size);
    AdviseHugePages(text.data(), text.capacity() * sizeof(text[0]));
}

}  // namespace platform
