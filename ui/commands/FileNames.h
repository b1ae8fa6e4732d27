#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"

// File names between a toolkit that knows them as text and a system that
// knows them as bytes. Qt 6 on Unix turns every name into UTF-8 bytes,
// whatever the locale, and its file dialogs list no file whose name is not
// UTF-8. In a locale of another character set, such as GB18030, the system's
// own programs name files in that character set; the window names them so
// too, while a file that Qt listed under its UTF-8 name stays reachable.

namespace commands {

// The file a name chosen or typed in a file dialog means, in a locale whose
// character set is `codePage`: the name's bytes in that character set where
// such a file (or for its folder, such a folder) exists, else the UTF-8
// bytes where those exist, else the character set's bytes for a new file.
// Nothing when the name is new and the character set cannot hold it.
std::optional<platform::Path> LocalFileName(std::string_view utf8, std::string_view codePage);

// The notice when a name for a new file cannot be written in the locale's
// character set.
std::u16string UnrepresentableNameText(std::u16string_view name, std::string_view codePage);

}  // namespace commands
