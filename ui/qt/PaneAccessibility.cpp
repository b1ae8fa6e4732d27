/*
 * Gives screen readers the text, caret, selection and edits of the editor panes.
 * AccessibilitySwitch keeps the list of followed editors and, as assistive technology comes and
 * goes, switches three things together: the editor's UTF-16 line index, the PaneEvents that report
 * changes, and the kind of interface Qt is given. PaneInterface answers questions and PaneEvents
 * sends notifications; both convert between byte positions and UTF-16 offsets through Offsets,
 * which relies on that index. An editor is therefore followed once, and apply() runs again
 * whenever it gets another document.
 */
#include "ui/qt/PaneAccessibility.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ui/qt/PaneUtf8.h"

namespace ui {

namespace {

using Sci = QsciScintillaBase;

// Offsets for assistive technology count UTF-16 code units, as QString
// does; the editor counts bytes. The editor's index of the offset at which
// each line starts lets either be found from the other within one line.
class Offsets {
  public:
    // Use it only while the document has its UTF-16 line index, which AccessibilitySwitch::apply()
    // allocates for as long as somebody listens; the line offsets come from there.
    explicit Offsets(const QsciScintilla* editor) : editor_(editor) {}

    int count() const {
        // Only the last line is walked. For "ab", a line feed and "cdé", that line starts at byte
        // 3 and offset 3 and holds 3 units in 4 bytes, so the count is 6 where the length is 7.
        const long last = send(Sci::SCI_GETLINECOUNT) - 1;
        return lineOffset(last) + units(lineStart(last), send(Sci::SCI_GETLENGTH));
    }

    // Takes a byte position. With "é", a line feed and "ab", byte 4 lies in the line that starts
    // at byte 3 and offset 2, so the answer is 2 + 1 = 3.
    int offsetOf(long position) const {
        const long line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        return lineOffset(line) + units(lineStart(line), position);
    }

    // A negative offset stands for the end of the text.
    long positionOf(int offset) const {
        const long length = send(Sci::SCI_GETLENGTH);
        if (offset < 0) {
            return length;
        }
        // The inverse of offsetOf(): the index finds the line, and only the units left over within
        // it are walked.
        const long line = send(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                               static_cast<long>(kUtf16));
        const long start = lineStart(line);
        const int within = offset - lineOffset(line);
        if (within <= 0) {
            return start;
        }
        // Since within is at least 1 here, a real answer lies above 0, so a 0 can be told apart
        // from the start of the text.
        const long position =
            send(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), within);
        // The editor answers 0 past the end of the text.
        return position == 0 ? length : position;
    }

    QString text(long from, long to) const {
        // An empty or reversed range gives an empty string; the size computed below needs to >
        // from.
        if (to <= from) {
            return {};
        }
        // The editor writes a terminating NUL after the range, so the buffer is one byte longer
        // and that byte is cut off again.
        QByteArray bytes(to - from + 1, Qt::Uninitialized);
        editor_->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, bytes.data());
        bytes.chop(1);
        return textOfUtf8(bytes);
    }

    long lineOfOffset(int offset) const {
        return send(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                    static_cast<long>(kUtf16));
    }
    long lineCount() const { return send(Sci::SCI_GETLINECOUNT); }
    long lineStart(long line) const {
        return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    }
    int lineOffset(long line) const {
        return static_cast<int>(send(Sci::SCI_INDEXPOSITIONFROMLINE,
                                     static_cast<unsigned long>(line), static_cast<long>(kUtf16)));
    }

    static constexpr unsigned long kUtf16 = Sci::SC_LINECHARACTERINDEX_UTF16;

  private:
    // The editor walks the range to count it, so callers keep both ends within one line.
    int units(long from, long to) const {
        return static_cast<int>(
            send(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(from), to));
    }
    long send(unsigned int message, unsigned long w = 0, long l = 0) const {
        return editor_->SendScintilla(message, w, l);
    }

    const QsciScintilla* editor_;
};

// Words and sentences are looked for this far either side of an offset, so
// that a line of millions of characters is never taken whole.
constexpr int kBoundaryReach = 4096;

// The text interface of a pane, every answer within a line or two except
// for the whole text itself.
class PaneInterface : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
  public:
    // Made by paneInterface() only while somebody listens, because nearly every answer goes
    // through Offsets.
    explicit PaneInterface(QsciScintilla* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText) {}

    // Each base lies at its own address within the object, and void* loses the type. The cast to
    // the exact base is what makes the returned pointer usable.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        // Read from the editor at every query, so a pane that turns read-only is reported as such
        // without any bookkeeping here.
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = editor()->isReadOnly();
        state.editable = !state.readOnly;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // Only forwards. Without it, the overload taking two offsets would hide this one within the
    // class.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    // Negative offsets mean the end of the text, so text(5, -1) runs from offset 5 to the end.
    QString text(int startOffset, int endOffset) const override {
        const Offsets offsets(editor());
        return offsets.text(offsets.positionOf(startOffset), offsets.positionOf(endOffset));
    }

    int characterCount() const override { return Offsets(editor()).count(); }

    int cursorPosition() const override {
        return Offsets(editor()).offsetOf(send(Sci::SCI_GETCURRENTPOS));
    }

    void setCursorPosition(int position) override {
        // This also drops any selection and scrolls the caret into view.
        send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(Offsets(editor()).positionOf(position)));
    }

    int selectionCount() const override {
        // At most one selection is reported, so 0 is the only index the other selection methods
        // act on.
        return send(Sci::SCI_GETSELECTIONSTART) == send(Sci::SCI_GETSELECTIONEND) ? 0 : 1;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            const Offsets offsets(editor());
            *startOffset = offsets.offsetOf(send(Sci::SCI_GETSELECTIONSTART));
            *endOffset = offsets.offsetOf(send(Sci::SCI_GETSELECTIONEND));
        }
    }

    // There is one selection to offer, so adding one replaces what was selected.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            // Collapses the selection onto the caret, which stays where it is.
            send(Sci::SCI_SETEMPTYSELECTION,
                 static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)));
        }
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            const Offsets offsets(editor());
            // The first position becomes the anchor and the second the caret, so an endOffset
            // before startOffset selects backwards.
            send(Sci::SCI_SETSEL, static_cast<unsigned long>(offsets.positionOf(startOffset)),
                 offsets.positionOf(endOffset));
        }
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return unit(offset, type, startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        int start = 0;
        int end = 0;
        // Finds the unit around the offset, then the one that holds the character just before it.
        // In "one two" with word boundaries, offset 5 lies in "two", 4 to 7, so the unit at offset
        // 3 is returned: the space, 3 to 4. A unit that starts at 0 has none before it.
        if (!span(offset, type, &start, &end) || start == 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return unit(start - 1, type, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        int start = 0;
        int end = 0;
        // The end of a unit is the first offset of the next, so the unit is looked up there; at
        // the end of the text there is none.
        if (!span(offset, type, &start, &end) || end >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return unit(end, type, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override {
        const Offsets offsets(editor());
        const long position = offsets.positionOf(offset);
        const long next = send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        const auto x = static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0, position));
        const auto y = static_cast<int>(send(Sci::SCI_POINTYFROMPOSITION, 0, position));
        const auto right = static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0, next));
        const auto height = static_cast<int>(
            send(Sci::SCI_TEXTHEIGHT,
                 static_cast<unsigned long>(
                     send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)))));
        // The width is the distance to the next position. At a line break or the end of the text
        // that position may lie to the left or at the same place, so the width is kept at 1 or
        // more: from 40 to 48 gives 8, from 40 back to 0 gives 1.
        QRect rect(x, y, std::max(right - x, 1), height);
        // The editor answers in viewport coordinates, while Qt's accessibility works in screen
        // coordinates.
        rect.moveTo(editor()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = editor()->viewport()->mapFromGlobal(point);
        const long position =
            send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), p.y());
        // A point with no character close by gives a negative position, which is passed on as -1
        // and not converted.
        return position < 0 ? -1 : Offsets(editor()).offsetOf(position);
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        const Offsets offsets(editor());
        // The second position has priority: if the range does not fit in the view, its start is
        // the part kept visible.
        send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(offsets.positionOf(endIndex)),
             offsets.positionOf(startIndex));
    }

    // A pane's text is plain: one run without attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
        } else {
            *startOffset = 0;
            *endOffset = count;
        }
        return {};
    }

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    // Deleting and inserting come through here as well, as a replacement by nothing and of
    // nothing, so this one check covers all three.
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (editor()->isReadOnly()) {
            return;
        }
        const Offsets offsets(editor());
        const QByteArray bytes = text.toUtf8();
        // Both ends are converted before the text changes. Working on the target instead of the
        // selection means nothing has to be selected for the edit.
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(offsets.positionOf(startOffset)),
             offsets.positionOf(endOffset));
        // The length is passed in bytes, so the text need not end at a NUL.
        editor()->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()),
                                bytes.constData());
    }

  private:
    // The constructor accepts only a QsciScintilla, so the widget can be cast back without a
    // check.
    QsciScintilla* editor() const { return static_cast<QsciScintilla*>(widget()); }

    long send(unsigned int message, unsigned long w = 0, long l = 0) const {
        return editor()->SendScintilla(message, w, l);
    }

    QString unit(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                 int* endOffset) const {
        // No unit is answered with -1 for both ends and an empty string.
        if (!span(offset, type, startOffset, endOffset)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return text(*startOffset, *endOffset);
    }

    // Where the unit of `type` that holds `offset` starts and ends. A line
    // is a paragraph here, its line break included.
    bool span(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
        const Offsets offsets(editor());
        const int count = offsets.count();
        // The offset just past the last character is let through, since the caret can stand there;
        // whether it has a unit depends on the type below.
        if (offset < 0 || offset > count) {
            return false;
        }
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return true;
        }
        const long line = offsets.lineOfOffset(offset);
        const int lineStart = offsets.lineOffset(line);
        const int lineEnd = line + 1 < offsets.lineCount() ? offsets.lineOffset(line + 1) : count;
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            *start = lineStart;
            *end = lineEnd;
            return lineStart < lineEnd;
        }
        // Only possible at the end of the text: elsewhere the end of a line is already the start
        // of the next, and the index gives that line.
        if (offset == lineEnd) {
            return false;
        }
        // The stretch is cut to the line. In a line from 0 to 50000, offset 10000 gives 5904 to
        // 14096; a unit reaching beyond that is cut off there.
        const int from = std::max(lineStart, offset - kBoundaryReach);
        const int to = std::min(lineEnd, offset + kBoundaryReach);
        const QString around = text(from, to);
        const auto kind = type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                          : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                              : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, around);
        finder.setPosition(offset - from);
        // An offset on a boundary starts its own unit; any other goes back to the boundary before
        // it. In "one two", offset 5 goes back to 4, and the next boundary is 7.
        const qsizetype before =
            finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        // toPreviousBoundary() may have moved the finder, so it is put back before looking
        // forward. A result of -1 means no boundary was found, and the edge of the stretch stands
        // in for it below.
        finder.setPosition(offset - from);
        const qsizetype after = finder.toNextBoundary();
        *start = from + static_cast<int>(std::max<qsizetype>(before, 0));
        *end = after < 0 ? to : from + static_cast<int>(after);
        return true;
    }
};

// What a listening assistive technology hears of a pane's edits, caret and
// selection: each edit's own text at its offset, found within its line.
// The editor reports an edit before making it, and without the text of an
// insertion, so an insertion is told once it is in place: at the next edit,
// when the editor updates its view, or once control is back in the event
// loop, whichever comes first.
class PaneEvents : public QObject {
  public:
    explicit PaneEvents(QsciScintilla* editor) : QObject(editor), editor_(editor) {
        connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int position, int type, const char*, int length) {
                    modified(position, type, length);
                });
        connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { settle(); });
    }

    static constexpr unsigned long kEventMask = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;

    // Forgets an insertion not yet told, since its position may belong to a document that is no
    // longer shown. No real offset is -1, so the next settle() reports the caret afresh.
    void restart(bool listening) {
        listening_ = listening;
        inserted_.reset();
        caret_ = selectionStart_ = selectionEnd_ = -1;
    }

  private:
    // position and length count bytes and serve to fetch the text later; offset counts UTF-16
    // units and is worked out before the edit, while the index still matches the text.
    struct Insertion {
        long position;
        long length;
        int offset;
    };

    void modified(long position, int type, long length) {
        if (!listening_) {
            return;
        }
        // The earlier insertion is in place by now, but the edit about to happen may shift or
        // remove it, so its text has to be fetched first.
        tellInsertion();
        const Offsets offsets(editor_);
        if ((type & Sci::SC_MOD_BEFOREINSERT) != 0) {
            inserted_ = Insertion{position, length, offsets.offsetOf(position)};
            // A run of insertions before the next settle() queues one call, not one for each.
            if (!settling_) {
                settling_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { settle(); }, Qt::QueuedConnection);
            }
        } else if ((type & Sci::SC_MOD_BEFOREDELETE) != 0) {
            // A deletion is told at once, because its text is still there only until the editor
            // goes on.
            QAccessibleTextRemoveEvent event(editor_, offsets.offsetOf(position),
                                             offsets.text(position, position + length));
            QAccessible::updateAccessibility(&event);
        }
    }

    void tellInsertion() {
        // inserted_ is emptied before the event goes out, so a listener that causes another edit
        // or settle() in response does not hear of the same insertion twice.
        if (const std::optional<Insertion> done = std::exchange(inserted_, std::nullopt)) {
            QAccessibleTextInsertEvent event(
                editor_, done->offset,
                Offsets(editor_).text(done->position, done->position + done->length));
            QAccessible::updateAccessibility(&event);
        }
    }

    void settle() {
        settling_ = false;
        if (!listening_) {
            return;
        }
        // The new text goes first, so that a listener knows it before it hears of a caret standing
        // behind it.
        tellInsertion();
        const Offsets offsets(editor_);
        const int caret = offsets.offsetOf(editor_->SendScintilla(Sci::SCI_GETCURRENTPOS));
        const long anchor = editor_->SendScintilla(Sci::SCI_GETANCHOR);
        const int other = anchor == editor_->SendScintilla(Sci::SCI_GETCURRENTPOS)
                              ? caret
                              : offsets.offsetOf(anchor);
        const int start = std::min(caret, other);
        const int end = std::max(caret, other);
        if (start != selectionStart_ || end != selectionEnd_) {
            // A bare caret move is no change of selection: from 3..3 to 5..5 only the cursor event
            // is sent. From 3..7 to 7..7 the selection event goes out too, since listeners must
            // learn that the selection is gone.
            const bool told = selectionStart_ != selectionEnd_ || start != end;
            selectionStart_ = start;
            selectionEnd_ = end;
            if (told) {
                QAccessibleTextSelectionEvent event(editor_, start, end);
                // In a backward selection the caret is at the start, so it is stated explicitly.
                event.setCursorPosition(caret);
                QAccessible::updateAccessibility(&event);
            }
        }
        if (caret != caret_) {
            caret_ = caret;
            QAccessibleTextCursorEvent event(editor_, caret);
            QAccessible::updateAccessibility(&event);
        }
    }

    QsciScintilla* editor_;
    std::optional<Insertion> inserted_;
    int caret_ = -1;
    int selectionStart_ = -1;
    int selectionEnd_ = -1;
    bool settling_ = false;
    bool listening_ = false;
};

// The one observer for all panes. Its state is shared because Qt turns accessibility on or off for
// the whole application.
class AccessibilitySwitch : public QAccessible::ActivationObserver {
  public:
    static AccessibilitySwitch& instance() {
        static AccessibilitySwitch the;
        return the;
    }

    void follow(QsciScintilla* editor) {
        // Destroyed editors leave null pointers behind, which are swept out whenever a new editor
        // is added.
        std::erase_if(followed_, [](const Followed& f) { return f.editor.isNull(); });
        // The entry has to be in the list before apply(), which looks there for the PaneEvents it
        // switches on.
        followed_.push_back({editor, new PaneEvents(editor)});
        apply(editor);
    }

    void accessibilityActiveChanged(bool active) override {
        // Set before the loop, since both apply() and paneInterface() go by it.
        listening_ = active;
        for (const Followed& f : followed_) {
            QsciScintilla* editor = f.editor;
            if (editor == nullptr) {
                continue;
            }
            apply(editor);
            // The interface made for the other state goes; the next one asked
            // for is made for this one.
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor)) {
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
            }
        }
    }

    // Brings the editor's present document and its PaneEvents in line with listening_. The index
    // belongs to the document, not to the editor, so a new document needs this as much as a change
    // of listening does.
    void apply(QsciScintilla* editor) {
        // The index costs a pass over the text and memory for every line, so
        // it is kept only while somebody listens. The editor counts what it
        // is asked for: releasing a document's index that was never made
        // leaves the next one made dead, not kept up through edits, and its
        // lines wrong once the text changes. So each document is asked once.
        const bool indexed =
            (editor->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & Offsets::kUtf16) != 0;
        if (indexed != listening_) {
            editor->SendScintilla(listening_ ? Sci::SCI_ALLOCATELINECHARACTERINDEX
                                             : Sci::SCI_RELEASELINECHARACTERINDEX,
                                  Offsets::kUtf16);
        }
        const auto f = std::find_if(followed_.begin(), followed_.end(),
                                    [editor](const Followed& f) { return f.editor == editor; });
        // Restarting even when the index was already right drops what was remembered of the
        // previous document.
        if (f != followed_.end() && !f->events.isNull()) {
            f->events->restart(listening_);
        }
    }

  private:
    struct Followed {
        QPointer<QsciScintilla> editor;
        // A child of the editor, gone with it.
        QPointer<PaneEvents> events;
    };

    AccessibilitySwitch() {
        // The observer hears only of changes, so the state at this moment has to be asked for
        // once.
        listening_ = QAccessible::isActive();
        // Asked before the editor's own factory, which is installed by then.
        QAccessible::installFactory(&paneInterface);
        QAccessible::installActivationObserver(this);
    }
    ~AccessibilitySwitch() override {
        QAccessible::removeActivationObserver(this);
        QAccessible::removeFactory(&paneInterface);
    }

    static QAccessibleInterface* paneInterface(const QString&, QObject* object) {
        const auto& followed = instance().followed_;
        const auto f = std::find_if(followed.begin(), followed.end(),
                                    [object](const Followed& f) { return f.editor == object; });
        // Qt asks about objects of every kind; null for all but the followed editors leaves those
        // to other factories.
        if (f == followed.end() || f->editor.isNull()) {
            return nullptr;
        }
        if (listening_) {
            return new PaneInterface(f->editor);
        }
        // With nobody listening there is no index, so the interface offers no text methods that
        // would depend on it. accessibilityActiveChanged() discards it when listening starts.
        return new QAccessibleWidget(f->editor, QAccessible::EditableText);
    }

    static inline bool listening_ = false;
    std::vector<Followed> followed_;
};

}  // namespace

// Meant once for each editor: apply() finds only the first entry, so the PaneEvents of a second
// call would never be switched on.
void followAccessibility(QsciScintilla* editor) {
    AccessibilitySwitch::instance().follow(editor);
}

// Call it after the editor has been given the document, because the messages go to whichever
// document it shows at that moment.
void followNewDocument(QsciScintilla* editor) {
    AccessibilitySwitch::instance().apply(editor);
}

}  // namespace ui
