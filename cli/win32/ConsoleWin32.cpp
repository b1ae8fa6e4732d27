#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Console.h"
#include "platform/Errors.h"
#include "platform/win32/Handle.h"

#include <shellapi.h>

namespace cli {
namespace {

struct LocalFreer {
    void operator()(wchar_t** arguments) const noexcept { ::LocalFree(arguments); }
};

// A console shows every character written to it in UTF-16, whatever its
// code page.
bool ErrorIsConsole() {
    static const bool console = [] {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }();
    return console;
}

}  // namespace

// Lists go through standard input and output byte for byte, never with
// their line breaks or a Ctrl+Z changed.
void PrepareStandardStreams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(platform::win32::Utf8Of(wide.get()[i]));
    }
    return arguments;
}

bool StandardErrorIsTerminal() {
    return ErrorIsConsole();
}

// A console is written in UTF-16 (WriteStandardError); a file or a pipe gets
// UTF-8, which holds every file name, where the console's code page would
// leave question marks of the names it cannot hold.
std::string ForStandardError(std::string_view utf8) {
    return std::string(utf8);
}

// Standard output carries bytes unchanged, UTF-8 to a file or a pipe.
std::string ForStandardOutput(std::string_view utf8) {
    return std::string(utf8);
}

std::string NameForStandardError(std::string_view name) {
    return ForStandardError(name);
}

void WriteStandardError(std::string_view text) {
    if (!ErrorIsConsole()) {
        std::cerr << text;
        return;
    }
    std::cerr.flush();
    const std::wstring wide = platform::win32::WideOf(text);
    DWORD written = 0;
    ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), wide.data(), static_cast<DWORD>(wide.size()),
                    &written, nullptr);
}

// The library's file functions report some errors by errno and others by
// the system's number.
std::string ErrorText(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return platform::SystemErrorText(error.value());
    }
    return error.message();
}

}  // namespace cli
