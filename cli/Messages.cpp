/*
 * Puts arguments into message templates: both Fill overloads turn their arguments into views for
 * one shared scanner, and Said runs it twice, on the English text and on its translation.
 */
#include "cli/Messages.h"

namespace cli {
namespace {

std::string Filled(std::string_view format, const std::vector<std::string_view>& given) {
    std::string text;
    text.reserve(format.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        std::size_t at = i + 1;
        std::size_t position = 0;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
            position = position * 10 + static_cast<std::size_t>(format[at] - '0');
            ++at;
        }
        std::size_t index = next;
        // Position 0 is refused, since index would wrap below zero; without the "$" the digits are
        // no position, and the "%" is copied as plain text.
        if (position != 0 && at < format.size() && format[at] == '$') {
            index = position - 1;
            ++at;
        } else {
            at = i + 1;
        }
        if (at < format.size() && format[at] == 's') {
            // A placeholder with no argument left adds nothing.
            if (index < given.size()) {
                text += given[index];
            }
            // A plain "%s" goes on after a numbered one: "%2$s %s" takes the second argument, then
            // the third.
            next = index + 1;
            i = at;
            continue;
        }
        text += format[i];
    }
    return text;
}

}  // namespace

std::string Fill(std::string_view format, std::initializer_list<std::string_view> args) {
    return Filled(format, args);
}

std::string Fill(std::string_view format, const std::vector<std::string>& args) {
    return Filled(format, std::vector<std::string_view>(args.begin(), args.end()));
}

Message Said(const char* format, std::initializer_list<std::string_view> args) {
    return {Fill(format, args), Fill(Tr(format), args)};
}

}  // namespace cli
