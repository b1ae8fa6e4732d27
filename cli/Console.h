#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// How the program meets its caller, the part each system does its own way.

namespace cli {

// Makes the standard streams safe to use: on POSIX a missing descriptor is
// held so no file takes its number; on Windows they carry bytes unchanged.
void PrepareStandardStreams();

// The program's arguments: on POSIX as they are, on Windows in UTF-8 (the
// wide command line), so that every name survives.
std::vector<std::string> Arguments(int argc, char** argv);

// UTF-8 text as standard error shows it: in the locale's character set on
// POSIX, what it cannot hold as its substitute; on Windows UTF-8, written to
// a console in UTF-16 and to a file or a pipe as it is.
std::string ForStandardError(std::string_view utf8);

// UTF-8 text for standard output, as ForStandardError makes it for standard
// error.
std::string ForStandardOutput(std::string_view utf8);

// Whether standard error is a terminal (a console), where a live count may go.
bool StandardErrorIsTerminal();

// Writes what ForStandardError and NameForStandardError made.
void WriteStandardError(std::string_view text);

// The system's text for an error of the standard library's file functions.
std::string ErrorText(const std::error_code& error);

// A file's name as the user gave it, for standard error: on POSIX its bytes
// go out as they are.
std::string NameForStandardError(std::string_view name);

}  // namespace cli
