#include "ui/qt/TMemo.h"

#include <Qsci/qsciscintilla.h>
#include <QColor>
#include <QDropEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QStringEncoder>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/HugePages.h"
#include "ui/qt/PaneAccessibility.h"
#include "ui/qt/PaneDocuments.h"
#include "ui/qt/PaneEditor.h"
#include "ui/qt/PaneUtf8.h"

namespace ui {

TMemo::TMemo(QWidget* parent)
    : QFrame(parent), documents_(std::make_unique<PaneDocuments>()), editor_(new PaneEditor(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    setFocusProxy(editor_);
    followAccessibility(editor_);

    // The pane's own kind of document from the start; the settings that
    // belong to a document follow, on this one.
    setText(newText(0));
    editor_->setAnnotationDisplay(QsciScintilla::AnnotationHidden);

    editor_->setUtf8(true);
    editor_->setEolMode(QsciScintilla::EolWindows);
    editor_->setEolVisibility(false);
    // No wrapping: wrapping a list of a million lines would re-layout all of it.
    editor_->setWrapMode(QsciScintilla::WrapNone);
    editor_->setMarginWidth(0, 0);
    editor_->setMarginWidth(1, 0);
    editor_->setMarginWidth(2, 0);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The editor keeps the layout of the caret's line only: a long line shown
    // anywhere else would be measured again, character by character, on every
    // paint. The page's lines are few, so keeping theirs costs little.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE,
                           static_cast<unsigned long>(QsciScintillaBase::SC_CACHE_PAGE));
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    // Edits are followed, here and by the accessibility layer, from notices
    // sent before each insertion and deletion. Notices after them would have
    // the editor's own accessibility count the text from its start on every
    // keystroke; without them the editor's textChanged signal stays silent.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                           static_cast<unsigned long>(QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                                      QsciScintillaBase::SC_MOD_BEFOREDELETE));
    connect(editor_, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) {
                editing(position, type, length);
            });
}

TMemo::~TMemo() = default;

void TMemo::setAccessibleText(const QString& name, const QString& description) {
    setAccessibleName(name);
    setAccessibleDescription(description);
    editor_->setAccessibleName(name);
    editor_->setAccessibleDescription(description);
}

void TMemo::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The editor draws with its own default style, which follows the form's
    // font only when told.
    if (event->type() == QEvent::FontChange) {
        editor_->setFont(font());
    }
}

QByteArrayView TMemo::utf8() const {
    if (tails_.empty()) {
        return editorBytes();
    }
    const std::lock_guard lock(wholeMutex_);
    if (!wholeValid_) {
        whole_ = wholeText(0, editorBytes().size());
        wholeValid_ = true;
    }
    return whole_;
}

QByteArray TMemo::wholeText(qsizetype from, qsizetype to) const {
    const QByteArrayView shown = editorBytes();
    // A tail right at the end of the range is the rest of the range's last
    // line only when the range ends the text: select-all takes it, a
    // selection up to the end of the part shown does not.
    const auto inside = [&](const HiddenTail& t) {
        return from <= t.cut && (t.cut < to || (t.cut == to && to == shown.size()));
    };
    qsizetype size = to - from;
    for (const HiddenTail& t : tails_) {
        size += inside(t) ? t.bytes.size() : 0;
    }
    QByteArray whole;
    whole.reserve(size);
    qsizetype at = from;
    for (const HiddenTail& t : tails_) {
        if (inside(t)) {
            whole.append(shown.sliced(at, t.cut - at)).append(t.bytes);
            at = t.cut;
        }
    }
    return whole.append(shown.sliced(at, to - at));
}

namespace {

// The editor gives pasted text the pane's CR LF breaks. Doing so first keeps
// the positions of a paste's tails right.
QByteArray withCrLf(QByteArrayView bytes) {
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 64);
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        text.append(bytes.sliced(at, end - at));
        if (end == bytes.size()) {
            break;
        }
        text.append("\r\n");
        at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return text;
}

}  // namespace

QByteArray TMemo::cutPasted(QByteArray bytes) {
    pasted_.reset();
    if (static_cast<std::size_t>(bytes.size()) <= kShownLineBytes) {
        return bytes;
    }
    bytes = withCrLf(bytes);
    QByteArray shown;
    LineCutter cutter;
    cutter.add(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        [&shown](std::string_view s) { shown.append(s.data(), static_cast<qsizetype>(s.size())); });
    std::vector<HiddenTail> tails = cutter.takeTails();
    if (tails.empty()) {
        return bytes;
    }
    pasted_ = Pasted{shown.size(), std::move(tails)};
    // The editor inserts what it asked for at once; anything else it does
    // with it does not count as that paste.
    QMetaObject::invokeMethod(
        this, [this] { pasted_.reset(); }, Qt::QueuedConnection);
    return shown;
}

void TMemo::editing(qsizetype position, int type, qsizetype length) {
    // A paste may first delete the selection it replaces.
    std::optional<Pasted> pasted;
    if ((type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0) {
        pasted = std::exchange(pasted_, std::nullopt);
    }
    if (tails_.empty() && !pasted) {
        return;
    }
    {
        const std::lock_guard lock(wholeMutex_);
        wholeValid_ = false;
        whole_ = QByteArray();
    }
    bool dropped = false;
    if ((type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0) {
        // Typed at the end of the part shown, it goes before the rest.
        for (HiddenTail& t : tails_) {
            t.cut += t.cut >= position ? length : 0;
        }
        if (pasted && pasted->size == length) {
            // Undoing the paste would leave a tail that ends it behind.
            dropped = true;
            for (HiddenTail& t : pasted->tails) {
                t.cut += position;
            }
            // A paste's own tail goes before one that was already there.
            pasted->tails.insert(pasted->tails.end(), std::make_move_iterator(tails_.begin()),
                                 std::make_move_iterator(tails_.end()));
            tails_ = std::move(pasted->tails);
            std::stable_sort(
                tails_.begin(), tails_.end(),
                [](const HiddenTail& a, const HiddenTail& b) { return a.cut < b.cut; });
        }
    } else if ((type & QsciScintillaBase::SC_MOD_BEFOREDELETE) != 0) {
        const qsizetype end = position + length;
        const bool all = position == 0 && end == editorBytes().size();
        dropped = std::erase_if(tails_, [&](const HiddenTail& t) {
                      return all || (position <= t.cut && t.cut < end);
                  }) > 0;
        for (HiddenTail& t : tails_) {
            t.cut -= t.cut >= end ? length : 0;
        }
    } else {
        return;
    }
    // Neither the note nor the undo history may change while the editor is
    // in the middle of an edit.
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            // Undoing would bring back a part shown without its rest.
            if (dropped) {
                editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            }
            showTailMarks();
        },
        Qt::QueuedConnection);
}

void TMemo::showTailMarks() {
    // A marker of no margin follows each noted line through edits, so that
    // its note can be taken away.
    constexpr int kMarker = 1;
    constexpr int kNoteStyle = 40;
    for (const int handle : markHandles_) {
        const long line =
            editor_->SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, handle);
        if (line >= 0) {
            editor_->clearAnnotations(static_cast<int>(line));
        }
        editor_->SendScintilla(QsciScintillaBase::SCI_MARKERDELETEHANDLE, handle);
    }
    markHandles_.clear();
    editor_->setAnnotationDisplay(tails_.empty() ? QsciScintilla::AnnotationHidden
                                                 : QsciScintilla::AnnotationStandard);
    if (tails_.empty()) {
        return;
    }
    editor_->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, kNoteStyle, QColor(Qt::darkGray));
    editor_->SendScintilla(QsciScintillaBase::SCI_STYLESETITALIC, kNoteStyle, 1L);
    std::map<long, qsizetype> hiddenByLine;
    for (const HiddenTail& t : tails_) {
        hiddenByLine[editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                            static_cast<unsigned long>(t.cut))] += t.characters;
    }
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (const auto& [line, characters] : hiddenByLine) {
        editor_->annotate(
            static_cast<int>(line),
            QStringLiteral("…… 此行还有 %1 个字符没有显示，复制、转换和保存都包括它们")
                .arg(locale.toString(static_cast<qlonglong>(characters))),
            kNoteStyle);
        markHandles_.push_back(static_cast<int>(editor_->SendScintilla(
            QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line), kMarker)));
    }
}

QByteArrayView TMemo::editorBytes() const {
    // Straight from the editor's buffer: its own text() copies byte by byte.
    const auto length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(
        editor_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return {bytes, static_cast<qsizetype>(length)};
}

QString TMemo::text() const {
    return textOfUtf8(utf8());
}

namespace {

QByteArray utf8Of(QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes(encoder.requiredSpace(text.size()), Qt::Uninitialized);
    platform::AdviseHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    char* end = encoder.appendToBuffer(bytes.data(), text);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

}  // namespace

void TMemo::setText(QStringView text) {
    setUtf8(utf8Of(text));
}

void TMemo::setUtf8(QByteArrayView bytes) {
    PaneText text = newText(static_cast<std::size_t>(bytes.size()));
    text.append(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
    setText(std::move(text));
}

PaneText TMemo::makeText(std::size_t sizeHint, QByteArrayView compareWith) const {
    // Room past the pane's capacity would only be filled and then given back
    // with a text the pane refuses: a file too large to open, say. The
    // capacity counts UTF-16 units, and one takes up to three bytes here.
    constexpr std::size_t kBytesPerUnit = 3;
    return PaneText(*documents_, sizeHint, static_cast<std::size_t>(capacity_) * kBytesPerUnit,
                    compareWith);
}

PaneText TMemo::newText(std::size_t sizeHint) const {
    return makeText(sizeHint, {});
}

PaneText TMemo::newTextComparedWithCurrent(std::size_t sizeHint) const {
    const QByteArrayView current = utf8();
    // A null view would mean "not compared".
    return makeText(sizeHint, current.isNull() ? QByteArrayView("", 0) : current);
}

void TMemo::setText(PaneText&& text) {
    // Settings that belong to the document, not the view, go with it.
    constexpr unsigned int kDocumentSettings[][2] = {
        {QsciScintillaBase::SCI_GETCODEPAGE, QsciScintillaBase::SCI_SETCODEPAGE},
        {QsciScintillaBase::SCI_GETEOLMODE, QsciScintillaBase::SCI_SETEOLMODE},
        {QsciScintillaBase::SCI_GETTABWIDTH, QsciScintillaBase::SCI_SETTABWIDTH},
        {QsciScintillaBase::SCI_GETINDENT, QsciScintillaBase::SCI_SETINDENT},
        {QsciScintillaBase::SCI_GETUSETABS, QsciScintillaBase::SCI_SETUSETABS},
        {QsciScintillaBase::SCI_GETTABINDENTS, QsciScintillaBase::SCI_SETTABINDENTS},
        {QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS,
         QsciScintillaBase::SCI_SETBACKSPACEUNINDENTS},
        {QsciScintillaBase::SCI_GETREADONLY, QsciScintillaBase::SCI_SETREADONLY},
    };
    long values[std::size(kDocumentSettings)];
    for (std::size_t i = 0; i < std::size(kDocumentSettings); ++i) {
        values[i] = editor_->SendScintilla(kDocumentSettings[i][0]);
    }
    // An empty text gives back the room it was given: a conversion that
    // wrote nothing leaves no large buffer behind.
    PaneText taken = text.size() == 0 ? newText(0) : std::move(text);
    std::vector<HiddenTail> tails = taken.cutter_.takeTails();
    void* document = taken.takeDocument();
    editor_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
    editor_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document);
    for (std::size_t i = 0; i < std::size(kDocumentSettings); ++i) {
        editor_->SendScintilla(kDocumentSettings[i][1], static_cast<unsigned long>(values[i]));
    }
    // A loaded document records no undo; what the user types next must.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    // A new text starts at its top-left, and the width to scroll through
    // grows again from its own lines as they are shown: the editor would keep
    // the old text's place and its widest line. Nothing here measures a line.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0);
    followNewDocument(editor_);
    {
        const std::lock_guard lock(wholeMutex_);
        tails_ = std::move(tails);
        wholeValid_ = false;
        whole_ = QByteArray();
    }
    showTailMarks();
}

void TMemo::setTextUnlessSame(PaneText&& text) {
    if (!text.same()) {
        setText(std::move(text));
    }
}

void TMemo::replaceText(QByteArrayView utf8) {
    // Long lines are cut as a paste's are.
    const QByteArray shown = cutPasted(utf8.toByteArray());
    editor_->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0UL,
                           static_cast<long>(editorBytes().size()));
    editor_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                           static_cast<unsigned long>(shown.size()), shown.constData());
    editor_->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}

void TMemo::clear() {
    setUtf8({});
}

void TMemo::acceptFileDrops() {
    takesFiles_ = true;
}

void TMemo::lockEdits() {
    if (editLocks_++ == 0) {
        editor_->setReadOnly(true);
    }
}

void TMemo::unlockEdits() {
    if (--editLocks_ == 0) {
        editor_->setReadOnly(false);
    }
}

bool TMemo::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (editLocks_ > 0) {
            drop->ignore();
            return true;
        }
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (takesFiles_ && urls.size() == 1 && urls.first().isLocalFile()) {
            drop->acceptProposedAction();
            if (type == QEvent::Drop) {
                emit fileDropped(urls.first().toLocalFile());
            }
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TMemo::addContextAction(QAction* action) {
    contextActions_.append(action);
}

QMenu* TMemo::createContextMenu() const {
    QMenu* menu = editor_->createStandardContextMenu();
    if (!contextActions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(contextActions_);
    }
    return menu;
}

QWidget* TMemo::editor() const {
    return editor_;
}

}  // namespace ui
