#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What a save writes, gathered into pieces of about 1 MiB before they go to
// the file, so that many small pieces cost few system calls.
class GatheredWrites {
  public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    GatheredWrites() { buffer_.reserve(kChunk); }

    // Hands sink(bytes) what is due: the gathered pieces once `bytes` would
    // take them past kChunk, and a piece of that size at once.
    template <typename Sink>
    void Write(std::string_view bytes, Sink&& sink) {
        if (buffer_.size() + bytes.size() < kChunk) {
            buffer_.append(bytes);
            return;
        }
        Flush(sink);
        if (bytes.size() >= kChunk) {
            sink(bytes);
        } else {
            buffer_.append(bytes);
        }
    }

    template <typename Sink>
    void Flush(Sink&& sink) {
        if (!buffer_.empty()) {
            sink(std::string_view(buffer_));
            buffer_.clear();
        }
    }

  private:
    std::string buffer_;
};

}  // namespace platform
