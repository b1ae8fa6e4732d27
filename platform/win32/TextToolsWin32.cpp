#include <stdexcept>

#include "platform/TextTools.h"

// The list operations are not in the Windows build yet: each use says so.

namespace platform {

namespace {

[[noreturn]] void Missing() {
    throw std::runtime_error("not available in the Windows build yet");
}

}  // namespace

bool HasTextTools() noexcept {
    return false;
}

class Pattern::Impl {};

Pattern::Pattern(std::string_view, bool) {
    Missing();
}
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;
bool Pattern::Finds(std::string_view) const {
    Missing();
}
std::string Pattern::ReplaceAll(std::string_view, std::string_view) const {
    Missing();
}

class Collation::Impl {};

Collation::Collation() {
    Missing();
}
Collation::~Collation() = default;
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;
int Collation::Compare(std::string_view, std::string_view) const {
    Missing();
}

std::string NameKey(std::string_view) {
    Missing();
}

}  // namespace platform
