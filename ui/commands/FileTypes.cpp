#include "ui/commands/FileTypes.h"

namespace commands {

std::vector<FileType> FileTypesOf(std::u16string_view filter) {
    std::vector<std::u16string_view> parts;
    while (!filter.empty()) {
        const std::size_t bar = filter.find(u'|');
        parts.push_back(filter.substr(0, bar));
        filter = bar == std::u16string_view::npos ? std::u16string_view() : filter.substr(bar + 1);
    }
    std::vector<FileType> types;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        types.push_back({parts[i], parts[i + 1]});
    }
    return types;
}

std::u16string_view ExtensionOf(std::u16string_view pattern) {
    if (pattern.starts_with(u"*.")) {
        pattern.remove_prefix(2);
    }
    if (pattern.empty() || pattern.find_first_of(u"*?.;") != std::u16string_view::npos) {
        return {};
    }
    return pattern;
}

std::u16string_view ExtensionToAdd(const std::vector<FileType>& types, int chosen,
                                   std::u16string_view defaultExtension) {
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < types.size()) {
        if (const std::u16string_view extension = ExtensionOf(types[chosen].pattern);
            !extension.empty()) {
            return extension;
        }
    }
    return ExtensionOf(defaultExtension);
}

}  // namespace commands
