/*
 * Splits a filter into name and pattern pairs, then derives from a pair the label to show and the
 * extension to add.
 */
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
    // A last part without a partner is dropped: "a|b|c" gives one type.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        types.push_back({parts[i], parts[i + 1]});
    }
    return types;
}

std::u16string FileTypeLabel(const FileType& type) {
    if (type.name.empty()) {
        return std::u16string(type.pattern);
    }
    std::u16string label(type.name);
    if (type.name == type.pattern) {
        return label;
    }
    std::u16string bracketed;
    bracketed.reserve(type.pattern.size() + 2);
    bracketed.append(1, u'(').append(type.pattern).append(1, u')');
    // A name like "Text (*.txt)" already shows its pattern "*.txt" and stays as it is.
    if (!type.name.ends_with(bracketed)) {
        label.append(1, u' ').append(bracketed);
    }
    return label;
}

std::u16string_view ExtensionOf(std::u16string_view pattern) {
    if (pattern.starts_with(u"*.")) {
        pattern.remove_prefix(2);
    }
    // "*.txt" gives "txt"; "*.*" and "*.a;*.b" still hold a wildcard or separator here and give
    // nothing.
    if (pattern.empty() || pattern.find_first_of(u"*?.;") != std::u16string_view::npos) {
        return {};
    }
    return pattern;
}

std::u16string_view ExtensionToAdd(const std::vector<FileType>& types, int chosen,
                                   std::u16string_view defaultExtension) {
    // An index out of range, or a pattern without one plain extension, falls through to the
    // default, written "txt" or "*.txt".
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < types.size()) {
        if (const std::u16string_view extension = ExtensionOf(types[chosen].pattern);
            !extension.empty()) {
            return extension;
        }
    }
    return ExtensionOf(defaultExtension);
}

}  // namespace commands
