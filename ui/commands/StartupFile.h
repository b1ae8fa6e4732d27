#pragma once

#include <optional>
#include <span>
#include <string>

// The file a window's program opens into the source pane when started with
// one, as a desktop passes a file it is asked to open with the program.

namespace commands {

// The first argument that is not an option, or the first after "--"; the
// program's name is not among `arguments`. Other options are left to the
// program, and files after the first are not opened, as there is one source
// pane. `String` is each system's own: bytes on POSIX, UTF-16 on Windows.
template <typename String>
std::optional<String> StartupFile(std::span<const String> arguments) {
    bool options = true;
    for (const String& argument : arguments) {
        if (options && argument == String{'-', '-'}) {
            options = false;
        } else if (!argument.empty() && (!options || argument.front() != '-')) {
            return argument;
        }
    }
    return std::nullopt;
}

}  // namespace commands
