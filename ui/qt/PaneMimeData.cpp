/*
 * Serves the stored UTF-8 as plain text, decoding it anew for each non-byte request.
 */
#include "ui/qt/PaneMimeData.h"

#include <QMetaType>
#include <QVariant>

#include "ui/qt/PaneUtf8.h"

namespace ui {

QVariant PaneMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != QLatin1String("text/plain")) {
        return {};
    }
    if (type.id() == QMetaType::QByteArray) {
        // Implicitly shared, so a large selection is not copied.
        return utf8_;
    }
    return textOfUtf8(utf8_);
}

}  // namespace ui
