#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file dialogs' file types, as the form gives them: pairs of display
// name and pattern separated by "|", "*.txt|*.txt|*.m3u|*.m3u".

namespace commands {

struct FileType {
    std::u16string_view name;
    std::u16string_view pattern;
};

// The pairs of `filter`, in order; a name without its pattern is left out.
std::vector<FileType> FileTypesOf(std::u16string_view filter);

// What a chooser that shows each type as its name followed by its pattern in
// brackets shows for `type`: the name alone where it already gives the
// pattern, as "*.txt" or "Lists (*.m3u)" for "*.m3u" do, so nothing is said
// twice, and the pattern alone for a type without a name; "Lists (*.m3u)"
// for "Lists" and "*.m3u".
std::u16string FileTypeLabel(const FileType& type);

// "*.m3u" and "m3u" give "m3u"; a pattern of more than one plain extension
// ("*.m3u;*.m3u8", "*.*", "*") gives nothing.
std::u16string_view ExtensionOf(std::u16string_view pattern);

// The extension a chooser that does not complete names itself adds to a
// typed name that has none: that of the chosen type (`chosen`, from 0), else
// that of the default extension. Nothing when neither has one.
std::u16string_view ExtensionToAdd(const std::vector<FileType>& types, int chosen,
                                   std::u16string_view defaultExtension);

}  // namespace commands
