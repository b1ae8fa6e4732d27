#pragma once

#include <QFrame>
#include <QString>
#include <QStringView>

class QsciScintilla;

namespace playlist {
class TStringList;
}

namespace ui {

// A plain multi-line text pane. Which editor widget does the work is decided
// here alone: large lists need one that takes in a hundred megabytes at once.
class TMemo : public QFrame {
    Q_OBJECT

  public:
    explicit TMemo(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(QStringView text);
    // The lines as text, every one followed by CR LF.
    void SetLines(const playlist::TStringList& lines);
    void Clear();

    // The most UTF-16 code units the pane takes from a file. A text at this
    // size still opens, converts and saves within a desktop's memory.
    static constexpr qsizetype DefaultCapacity = qsizetype{1} << 28;
    qsizetype Capacity() const { return capacity_; }
    void SetCapacity(qsizetype capacity) { capacity_ = capacity; }

    // The widget that takes keyboard input, for tests that type into the pane.
    QWidget* Editor() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void SetUtf8(const QByteArray& bytes);

    QsciScintilla* editor_;
    qsizetype capacity_ = DefaultCapacity;
};

}  // namespace ui
