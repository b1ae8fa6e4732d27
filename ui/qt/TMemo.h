#pragma once

#include <QFrame>
#include <QString>
#include <QStringView>

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "text/PaneCapacity.h"

class QAction;
class QMenu;
class QsciScintilla;

class ILoader;

namespace ui {

class PaneDocuments;

// The rest of a line too long to lay out, kept out of the editor: `cut` is
// the editor's position just before which it belongs, the end of the part
// shown.
struct HiddenTail {
    qsizetype cut;
    QByteArray bytes;
    qsizetype characters;
};

// Splits a text, added piece by piece, into the part a pane's editor shows
// and the tails of lines longer than TMemo::kShownLineBytes.
class LineCutter {
  public:
    template <typename Show>
    void add(std::string_view utf8, Show&& show);
    std::vector<HiddenTail> takeTails() { return std::move(tails_); }

  private:
    void hide(std::string_view utf8);

    std::size_t shown_ = 0;
    // Bytes of the line being added so far, shown and hidden.
    std::size_t lineLength_ = 0;
    std::vector<HiddenTail> tails_;
};

// A whole new text for a pane, put together in UTF-8 on any thread while the
// pane goes on showing its old one; TMemo::setText() then shows it at once.
// Its room is taken on the thread that first adds to it, so a command's
// worker, not the window, pays for a large one. Dropped unused, it costs
// nothing more. It must not outlive its pane.
class PaneText {
  public:
    PaneText(PaneText&& other) noexcept;
    PaneText& operator=(PaneText&&) = delete;
    ~PaneText();

    // Throws std::bad_alloc when the editor cannot take more.
    void append(std::string_view utf8);
    std::size_t size() const noexcept { return size_; }

  private:
    friend class TMemo;
    PaneText(PaneDocuments& documents, std::size_t room, QByteArrayView compareWith);
    ILoader& loader();
    // The editor's document, once; the caller owns its reference.
    void* takeDocument();
    // Whether the text is, byte for byte, the one it was compared with.
    bool same() const noexcept { return same_ && size_ == static_cast<std::size_t>(old_.size()); }

    PaneDocuments* documents_;
    std::size_t room_;
    ILoader* loader_ = nullptr;
    QByteArrayView old_;
    std::size_t size_ = 0;
    bool same_;
    LineCutter cutter_;
};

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

    // The most UTF-16 code units the pane takes in. A text at this size still
    // opens, converts and saves within a desktop's memory.
    static constexpr auto kDefaultCapacity = static_cast<qsizetype>(text::kPaneCapacity);
    // About a hundredth of a second of the editor's layout, so that a page
    // full of such lines still shows in a fraction of a second.
    static constexpr std::size_t kShownLineBytes = std::size_t{1} << 14;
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
