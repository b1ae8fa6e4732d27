#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/StreamConvert.h"

// Streams in memory for the converter's tests, fuzz targets and benchmarks.

namespace cli {

// Bytes held in memory, given out at most `piece` bytes per read, so that
// characters and line breaks get cut between reads.
class MemorySource : public ByteSource {
  public:
    MemorySource(std::string_view bytes, std::size_t piece) noexcept
        : bytes_(bytes), piece_(std::max<std::size_t>(piece, 1)) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, piece_, bytes_.size()});
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }
    std::uint64_t Remaining() const override { return bytes_.size(); }

  private:
    std::string_view bytes_;
    std::size_t piece_;
};

class MemorySink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_ += bytes; }
    const std::string& Bytes() const noexcept { return bytes_; }

  private:
    std::string bytes_;
};

// Counts what it is given and keeps nothing, for measuring a conversion
// without its output's memory.
class CountingSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { count_ += bytes.size(); }
    std::size_t Count() const noexcept { return count_; }

  private:
    std::size_t count_ = 0;
};

}  // namespace cli
