#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Cancel.h"
#include "platform/Errors.h"

// Reading a pane's file, the part each system does its own way.

namespace platform {

// Room for line breaks made CR LF in a pane's text from a file of `size` bytes.
constexpr std::uint64_t PaneSizeHint(std::uint64_t size) {
    return size + size / 16;
}

// A pane's file open for reading. Others may read it meanwhile; a FIFO
// without a writer reads as empty instead of blocking.
class PaneFileReader {
  public:
    // Throws FileError(kOpen), also for a folder.
    PaneFileReader(const Path& path, const CancelToken* cancel);
    ~PaneFileReader();
    PaneFileReader(const PaneFileReader&) = delete;
    PaneFileReader& operator=(const PaneFileReader&) = delete;

    // The size of a regular file; 0 for anything else.
    std::uint64_t Size() const noexcept;
    // Up to `size` bytes, 0 at the end. Throws FileError(kRead), and with a
    // cancel, CancelledError once it is cancelled, even while it waits.
    std::size_t Read(char* buffer, std::size_t size);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
