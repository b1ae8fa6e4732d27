#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The program's messages in the user's language. English is the source: each
// message is written in English where it is used, and its catalog
// (cli/po/LANGUAGE.po) gives the translation the locale asks for. The
// catalogs' tools find the messages by these functions' names.

namespace cli {

// Chooses the messages' language from the locale (LC_ALL, LC_MESSAGES,
// LANGUAGE), as setlocale(LC_ALL, "") has set it, and finds the catalogs
// beside the program: `share/locale` in the folder above its own. On Windows
// the messages stay English.
void UseMessageCatalogs();

// `message` in the user's language, UTF-8.
const char* Tr(const char* message);
// The form of `one` or `many` that suits the count `n`, in the user's language.
const char* TrN(const char* one, const char* many, std::uint64_t n);
// Marks a message translated where it is used, not where it is written.
constexpr const char* TrLater(const char* message) {
    return message;
}

// `format` with each "%s" replaced by the next of `args` and each "%N$s" by
// the Nth, as printf does, so that a translation may put them in its own
// order; "%%" is "%".
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args);
std::string Fill(std::string_view format, const std::vector<std::string>& args);

// A message both ways: in English, as the JSON report keeps it for scripts,
// and in the user's language, as standard error shows it.
struct Message {
    std::string english;
    std::string shown;
};
Message Said(const char* format, std::initializer_list<std::string_view> args = {});

// A failure that tells the user in their language; what() is English.
class TranslatedError : public std::runtime_error {
  public:
    explicit TranslatedError(const Message& message)
        : std::runtime_error(message.english), shown_(message.shown) {}
    const std::string& Shown() const noexcept { return shown_; }

  private:
    std::string shown_;
};

}  // namespace cli
