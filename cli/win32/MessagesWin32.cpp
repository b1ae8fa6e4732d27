#include "cli/Messages.h"

// Debian has no gettext for mingw-w64: the Windows program speaks English.

namespace cli {

void UseMessageCatalogs() {}

const char* Tr(const char* message) {
    return message;
}

const char* TrN(const char* one, const char* many, std::uint64_t n) {
    return n == 1 ? one : many;
}

}  // namespace cli
