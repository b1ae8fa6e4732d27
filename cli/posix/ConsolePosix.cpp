#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

#include "cli/Console.h"
#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"

namespace cli {

// A standard descriptor the program was started without would be taken by
// the first file it opens, and a result meant for standard output would go
// into that file. Each gets /dev/null opened the wrong way round, so its use
// fails (EBADF) as it would have.
void PrepareStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string ForStandardError(std::string_view utf8) {
    static const bool utf8Locale = platform::IsUtf8(platform::SystemCodePage());
    if (utf8Locale) {
        return std::string(utf8);
    }
    std::u16string text;
    std::string bytes;
    try {
        platform::TextDecoder("UTF-8").Decode(utf8, true, text);
        platform::TextEncoder(platform::SystemCodePage()).Encode(text, true, bytes);
    } catch (const std::invalid_argument&) {
        return std::string(utf8);  // a character set no converter knows
    }
    return bytes;
}

std::string ForStandardOutput(std::string_view utf8) {
    return ForStandardError(utf8);
}

std::string NameForStandardError(std::string_view name) {
    return std::string(name);
}

void WriteStandardError(std::string_view text) {
    std::cerr << text;
}

std::string ErrorText(const std::error_code& error) {
    return platform::SystemErrorText(error.value());
}

}  // namespace cli
