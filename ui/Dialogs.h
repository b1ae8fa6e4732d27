#pragma once

#include <QString>

class QWidget;

namespace ui {

// A notice with no icon and one default "OK" button, captioned with the
// application title, centred on the owner's screen.
void showMessage(QWidget* owner, const QString& text);

}  // namespace ui
