#pragma once

#include <QFrame>
#include <QString>
#include <QStringView>

class QAction;
class QMenu;
class QsciScintilla;

namespace ui {

// A plain multi-line text pane. Which editor widget does the work is decided
// here alone: large lists need one that takes in a hundred megabytes at once.
// A pane holds exactly the characters put into it.
class TMemo : public QFrame {
    Q_OBJECT

  public:
    explicit TMemo(QWidget* parent = nullptr);

    QString text() const;
    void setText(QStringView text);
    void clear();

    // The text as the pane keeps it, in UTF-8, without a copy: valid until
    // the text next changes.
    QByteArrayView utf8() const;
    void setUtf8(QByteArrayView bytes);
    // Leaves the pane, caret and scroll position included, as it is when it
    // already holds `bytes`.
    void setUtf8UnlessSame(QByteArrayView bytes);

    // The most UTF-16 code units the pane takes in. A text at this size still
    // opens, converts and saves within a desktop's memory.
    static constexpr qsizetype kDefaultCapacity = qsizetype{1} << 28;
    qsizetype capacity() const { return capacity_; }
    void setCapacity(qsizetype capacity) { capacity_ = capacity; }

    // Lets the user drop one local file on the pane; fileDropped tells where.
    void acceptFileDrops();

    // Adds an entry below the editor's own in the pane's context menu.
    void addContextAction(QAction* action);
    // The context menu as the pane shows it; the caller owns it.
    QMenu* createContextMenu() const;

    // The widget that takes keyboard input and drops.
    QWidget* editor() const;

  signals:
    void fileDropped(const QString& path);

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QsciScintilla* editor_;
    QList<QAction*> contextActions_;
    qsizetype capacity_ = kDefaultCapacity;
};

}  // namespace ui
