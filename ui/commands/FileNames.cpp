#include "ui/commands/FileNames.h"

#include <filesystem>
#include <system_error>

#include "platform/TextEncoding.h"

namespace commands {
namespace {

bool IsUtf8(std::string_view codePage) {
    return codePage == "UTF-8" || codePage == "utf-8" || codePage == "UTF8" || codePage == "utf8";
}

// The bytes of `utf8` in `codePage`; nothing when a character has none.
std::optional<std::string> Encoded(std::string_view utf8, std::string_view codePage) {
    platform::TextEncoder encoder(codePage);
    std::string bytes;
    encoder.Encode(platform::Utf16FromUtf8(utf8), true, bytes);
    if (encoder.Substituted().characters > 0) {
        return std::nullopt;
    }
    return bytes;
}

bool Exists(const std::string& bytes, bool folder) {
    std::error_code ignored;
    const platform::Path path(bytes);
    return folder ? std::filesystem::is_directory(path, ignored)
                  : std::filesystem::exists(path, ignored);
}

}  // namespace

std::optional<platform::Path> LocalFileName(std::string_view utf8, std::string_view codePage) {
    if (IsUtf8(codePage)) {
        return platform::Path(std::string(utf8));
    }
    // The folder and the name each as they are found: a folder may have been
    // made under a UTF-8 name while its files are named in the locale's.
    const std::size_t slash = utf8.rfind('/');
    const std::string_view folderText =
        slash == std::string_view::npos ? std::string_view() : utf8.substr(0, slash + 1);
    const std::string_view nameText =
        slash == std::string_view::npos ? utf8 : utf8.substr(slash + 1);
    std::string folder(folderText);
    if (const auto local = Encoded(folderText, codePage); local && Exists(*local, true)) {
        folder = *local;
    }
    const std::optional<std::string> local = Encoded(nameText, codePage);
    if (local && Exists(folder + *local, false)) {
        return platform::Path(folder + *local);
    }
    if (Exists(folder + std::string(nameText), false)) {
        return platform::Path(folder + std::string(nameText));
    }
    if (local) {
        return platform::Path(folder + *local);
    }
    return std::nullopt;
}

std::u16string UnrepresentableNameText(std::u16string_view name, std::string_view codePage) {
    std::u16string text = u"文件名“";
    text += name;
    text += u"”不能用本地区的字符集 ";
    text.append(codePage.begin(), codePage.end());
    text += u" 表示，没有保存。请换一个名字。";
    return text;
}

}  // namespace commands
