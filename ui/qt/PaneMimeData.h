#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QStringList>

#include <utility>

namespace ui {

// A pane's selection as the clipboard holds it: the editor's UTF-8 bytes,
// made text only when somebody asks for it. The editor hands every selection
// to the system's selection clipboard, so selecting a whole large list would
// otherwise convert all of it at once.
class PaneMimeData : public QMimeData {
  public:
    explicit PaneMimeData(QByteArray utf8) : utf8_(std::move(utf8)) {}

    const QByteArray& utf8() const { return utf8_; }

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    QByteArray utf8_;
};

}  // namespace ui
