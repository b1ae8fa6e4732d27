#include "platform/HugePages.h"

namespace platform {

// Large pages on Windows need a privilege a user's program does not hold.
void AdviseHugePages(const void*, std::size_t) noexcept {}

}  // namespace platform
