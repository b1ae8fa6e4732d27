#pragma once

#include <QByteArray>
#include <QFrame>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "text/PaneCapacity.h"
#include "ui/qt/LineCutter.h"
#include "ui/qt/PaneText.h"

class QAction;
class QMenu;
class QsciScintilla;

namespace ui {

class PaneDocuments;

// A plain multi-line text pane. Which editor widget does the work is decided
// here alone: large lists need one that takes in a hundred megabytes at once.
// A pane holds exactly the characters put into it. The editor lays a line out
// whole whenever it shows or changes it, so a line longer than
// kShownLineBytes is shown only that far, with a note of how much more it
// holds; its text, copied, converted or saved, is whole all the same.
class TMemo : public QFrame {
    Q_OBJECT

  public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    QString text() const;
    void setText(QStringView text);
    void clear();

    // The text as the pane keeps it, in UTF-8, without a copy: valid until
    // the text next changes.
    QByteArrayView utf8() const;
    void setUtf8(QByteArrayView bytes);

    // A new text for the pane, with room for about `sizeHint` bytes (at most
    // one per unit of the pane's capacity). The pane keeps its text until
    // setText(); the one that compares it with the text the pane holds now
    // needs that text left alone until then.
    PaneText newText(std::size_t sizeHint) const;
    PaneText newTextComparedWithCurrent(std::size_t sizeHint) const;
    void setText(PaneText&& text);
    // Leaves the pane, caret and scroll position included, as it is when it
    // already holds the new text.
    void setTextUnlessSame(PaneText&& text);
    // Replaces the whole text as one edit, which undo takes back.
    void replaceText(QByteArrayView utf8);

    // The most UTF-16 code units the pane takes in. A text at this size still
    // opens, converts and saves within a desktop's memory.
    static constexpr auto kDefaultCapacity = static_cast<qsizetype>(text::kPaneCapacity);
    static constexpr std::size_t kShownLineBytes = LineCutter::kShownLineBytes;
    qsizetype capacity() const { return capacity_; }
    void setCapacity(qsizetype capacity) { capacity_ = capacity; }

    // Lets the user drop one local file on the pane; fileDropped tells where.
    void acceptFileDrops();

    // While locked, the pane takes no edit and no drop of any kind: a
    // command's worker may be reading its text. Locks nest.
    void lockEdits();
    void unlockEdits();

    // What assistive technology announces for the pane: the editor inside
    // it has the focus, so it carries them.
    void setAccessibleText(const QString& name, const QString& description);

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
    friend class PaneEditor;

    PaneText makeText(std::size_t sizeHint, QByteArrayView compareWith) const;
    QByteArrayView editorBytes() const;
    // The whole text of the editor's range [from, to): the hidden tails that
    // belong inside it put back.
    QByteArray wholeText(qsizetype from, qsizetype to) const;
    // What the editor is to insert of a paste or drop: its long lines cut.
    QByteArray cutPasted(QByteArray bytes);
    void editing(qsizetype position, int type, qsizetype length);
    void showTailMarks();

    std::unique_ptr<PaneDocuments> documents_;
    QsciScintilla* editor_;
    QList<QAction*> contextActions_;
    qsizetype capacity_ = kDefaultCapacity;
    bool takesFiles_ = false;
    int editLocks_ = 0;

    std::vector<HiddenTail> tails_;
    // The tails of the paste about to be inserted, at offsets within it.
    struct Pasted {
        qsizetype size;
        std::vector<HiddenTail> tails;
    };
    std::optional<Pasted> pasted_;
    std::vector<int> markHandles_;
    bool marksDue_ = false;
    // utf8() puts the whole text together, on whichever thread first asks,
    // once per change.
    mutable std::mutex wholeMutex_;
    mutable QByteArray whole_;
    mutable bool wholeValid_ = false;
};

}  // namespace ui
