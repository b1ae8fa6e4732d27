#pragma once

#include <string_view>

#include "ui/commands/Commands.h"

// What the form's controls tell assistive technology, in both windows: a
// screen reader tells the two panes apart and hears what each control is for.

namespace commands {

enum class Control {
    Form,
    SourcePane,
    ResultPane,
    FormatChoice,
    OpenButton,
    ConvertButton,
    SaveButton
};

enum class AccessibleRole { Window, Text, Grouping, PushButton };

struct AccessibleControl {
    Control control;
    AccessibleRole role;
    std::u16string_view name;
    std::u16string_view description;
};

// The form is a window named by its caption; Windows gives a top window
// both itself.
inline constexpr AccessibleControl kAccessibleControls[] = {
    {Control::Form, AccessibleRole::Window, kWindowCaption, {}},
    {Control::SourcePane, AccessibleRole::Text, u"源列表",
     u"要转换的频道列表：打开文件、拖放文件或粘贴文本"},
    {Control::ResultPane, AccessibleRole::Text, u"转换结果", u"转换后的列表，可以修改后保存"},
    {Control::FormatChoice, AccessibleRole::Grouping, kFormatCaption, u"转换结果的格式"},
    {Control::OpenButton, AccessibleRole::PushButton, kOpenCaption, u"把一个列表文件打开到源列表"},
    {Control::ConvertButton, AccessibleRole::PushButton, kConvertCaption,
     u"把源列表转换为所选的格式"},
    {Control::SaveButton, AccessibleRole::PushButton, kSaveCaption, u"把转换结果保存到文件"},
};

// The row of `control`.
constexpr const AccessibleControl& AccessibleOf(Control control) {
    for (const AccessibleControl& row : kAccessibleControls) {
        if (row.control == control) {
            return row;
        }
    }
    return kAccessibleControls[0];
}

}  // namespace commands
