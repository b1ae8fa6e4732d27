#pragma once

#include <stdexcept>
#include <string>

// Failures of the file and text layer. Messages are UTF-8 and end without a
// period: the message box that shows them adds its own.

namespace platform {

// Text that cannot be decoded from (or, in principle, encoded to) its bytes.
class EEncodingError : public std::runtime_error {
  public:
    EEncodingError();
};

class EFOpenError : public std::runtime_error {
  public:
    EFOpenError(const std::string& path, const std::string& errorText);
};

class EFCreateError : public std::runtime_error {
  public:
    EFCreateError(const std::string& path, const std::string& errorText);
};

class EReadError : public std::runtime_error {
  public:
    EReadError();
};

class EWriteError : public std::runtime_error {
  public:
    EWriteError();
};

// A file too large to be shown in a text pane.
class EMemoCapacityError : public std::runtime_error {
  public:
    EMemoCapacityError();
};

// The system's text for errno value `errnum`, without trailing blanks, control
// characters or periods.
std::string SystemErrorText(int errnum);

// `text` without trailing blanks, control characters or periods.
std::string TrimErrorText(std::string text);

}  // namespace platform
