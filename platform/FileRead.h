#pragma once

#include <cstddef>
#include <string>

namespace platform {

// All bytes of the file at `path` (UTF-8). Throws EFOpenError when it cannot be
// opened or is a directory, EReadError when a read fails after that, and
// EMemoCapacityError when it holds more than `maxBytes` bytes; in that case at
// most `maxBytes` + 1 bytes are read, so endless sources stop. A FIFO without a
// writer reads as empty instead of blocking.
std::string ReadFileBytes(const std::string& path, std::size_t maxBytes);

}  // namespace platform
