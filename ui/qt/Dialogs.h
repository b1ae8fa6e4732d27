#pragma once

#include <QString>

class QWidget;

namespace ui {

// A notice with no icon and one default OK button, Qt's standard one in the
// user's language, captioned with the application title, wide enough for the
// caption to show whole and centred on the owner's screen.
void showMessage(QWidget* owner, const QString& text);

// A question with Yes and No, captioned as the notice; No is the default
// and what Esc gives. True for Yes.
bool askYesNo(QWidget* owner, const QString& text);

}  // namespace ui
