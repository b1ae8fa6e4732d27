#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "platform/Cancel.h"
#include "platform/Errors.h"

// Reading a pane's file, the part each system does its own way.

namespace platform {

inline constexpr std::size_t kPaneReadChunk = std::size_t{1} << 20;

// No code page takes more than four bytes for one UTF-16 unit, so a file past
// this size cannot fit, whatever it holds.
constexpr std::uint64_t PaneByteLimit(std::size_t maxUnits) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto units = static_cast<std::uint64_t>(maxUnits);
    return units > (kMax - 4) / 4 ? kMax : units * 4 + 4;
}

// Room for line breaks made CR LF in a pane's text from a file of `size` bytes.
constexpr std::uint64_t PaneSizeHint(std::uint64_t size) {
    return size + size / 16;
}

// Opens `path` for reading a pane's text and hands its bytes to
// onBytes(piece, last) in chunks of at most kPaneReadChunk, after
// onSize(bytes expected, 0 when unknown). Throws FileError(kOpen) when it
// cannot be opened (a folder included), FileError(kRead), TooLargeError past
// PaneByteLimit(maxUnits), also for endless or growing sources, and, with
// `cancel`, CancelledError once it is cancelled.
void ReadPaneFile(const Path& path, std::size_t maxUnits, const CancelToken* cancel,
                  const std::function<void(std::uint64_t)>& onSize,
                  const std::function<void(std::string_view, bool)>& onBytes);

}  // namespace platform
