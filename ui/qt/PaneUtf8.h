#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <cstddef>

#include "platform/HugePages.h"

namespace ui {

// A pane's UTF-8 bytes as text. QString::fromUtf8 would drop a leading
// U+FEFF, which is a character of the pane like any other.
inline QString textOfUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    platform::AdviseHugePages(text.data(), static_cast<std::size_t>(text.size()) * 2);
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

}  // namespace ui
