#include "ui/qt/TMemo.h"

#include <Qsci/qsciscintilla.h>
#include <QColor>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMetaType>
#include <QMimeData>
#include <QStringEncoder>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/HugePages.h"
#include "ui/qt/EditorLoader.h"
#include "ui/qt/PaneAccessibility.h"
#include "ui/qt/PaneUtf8.h"

namespace ui {
namespace {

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
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != QLatin1String("text/plain")) {
            return {};
        }
        if (type.id() == QMetaType::QByteArray) {
            return utf8_;
        }
        return textOfUtf8(utf8_);
    }

  private:
    QByteArray utf8_;
};

}  // namespace

// Tab moves the focus on, as in any form, instead of inserting a tab.
// The context menu is the pane's, with its own entries after the editor's.
// Selections go to the clipboard as PaneMimeData, whole.
class PaneEditor : public QsciScintilla {
  public:
    explicit PaneEditor(TMemo* memo) : QsciScintilla(memo), memo_(memo) {}

  protected:
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override {
        // A column selection needs the editor's own marker.
        if (rectangular) {
            return QsciScintilla::toMimeData(text, rectangular);
        }
        const long start = SendScintilla(SCI_GETSELECTIONSTART);
        const long end = SendScintilla(SCI_GETSELECTIONEND);
        if (memo_->tails_.empty() || SendScintilla(SCI_GETSELECTIONS) != 1 ||
            end - start != text.size()) {
            return new PaneMimeData(text);
        }
        return new PaneMimeData(memo_->wholeText(start, end));
    }

    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override {
        if (const auto* own = dynamic_cast<const PaneMimeData*>(source)) {
            rectangular = false;
            return memo_->cutPasted(own->utf8());
        }
        QByteArray bytes = QsciScintilla::fromMimeData(source, rectangular);
        return rectangular ? bytes : memo_->cutPasted(std::move(bytes));
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const std::unique_ptr<QMenu> menu(memo_->createContextMenu());
        menu->exec(event->globalPos());
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                        !(event->modifiers() & Qt::ShiftModifier));
            return;
        }
        QsciScintilla::keyPressEvent(event);
    }

  private:
    TMemo* memo_;
};

// Makes the documents of a pane's new texts, on any thread. This version of
// the editor resets the line map of the view that makes a loader: a pane that
// made one and then kept its own text (the same file opened again, a
// cancelled or failed command) drew one line and ignored clicks, typing and
// the wheel. A hidden editor of the pane's own makes them instead; nothing
// shows it or reads its view, and making a loader touches nothing else of it.
class PaneDocuments {
  public:
    ILoader* newLoader(std::size_t room) {
        const std::lock_guard lock(mutex_);
        // A plain pane styles nothing, and a document without style bytes
        // takes in a large list at half the cost.
        return reinterpret_cast<ILoader*>(maker_.SendScintilla(
            QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(room),
            static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
    }

  private:
    std::mutex mutex_;
    QsciScintillaBase maker_;
};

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

template <typename Show>
void LineCutter::add(std::string_view utf8, Show&& show) {
    const auto showing = [&](std::string_view bytes) {
        if (!bytes.empty()) {
            show(bytes);
            shown_ += bytes.size();
        }
    };
    // Most text has no line near the limit: one look at the sizes says so.
    if (lineLength_ + utf8.size() <= TMemo::kShownLineBytes) {
        lineLength_ += utf8.size();
        if (const auto nl = utf8.rfind('\n'); nl != std::string_view::npos) {
            lineLength_ = utf8.size() - nl - 1;
        }
        showing(utf8);
        return;
    }
    std::size_t shownUpTo = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto* nl =
            static_cast<const char*>(std::memchr(utf8.data() + at, '\n', utf8.size() - at));
        const std::size_t end =
            nl == nullptr ? utf8.size() : static_cast<std::size_t>(nl - utf8.data());
        const std::size_t piece = end - at;
        // A CR before the LF stays with it, so that a cut line still ends as
        // the others do.
        const std::size_t hiddenEnd =
            nl != nullptr && piece > 0 && utf8[end - 1] == '\r' ? end - 1 : end;
        if (lineLength_ > TMemo::kShownLineBytes) {
            hide(utf8.substr(at, hiddenEnd - at));
            shownUpTo = hiddenEnd;
        } else if (lineLength_ + piece > TMemo::kShownLineBytes) {
            // Cut where a character starts.
            std::size_t cut = at + (TMemo::kShownLineBytes - lineLength_);
            while (cut > at && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            if (cut < hiddenEnd) {
                showing(utf8.substr(shownUpTo, cut - shownUpTo));
                tails_.push_back({static_cast<qsizetype>(shown_), {}, 0});
                hide(utf8.substr(cut, hiddenEnd - cut));
                shownUpTo = hiddenEnd;
            }
        }
        lineLength_ += piece;
        if (nl != nullptr) {
            lineLength_ = 0;
            ++at;
        }
        at += piece;
    }
    showing(utf8.substr(shownUpTo));
}

void LineCutter::hide(std::string_view utf8) {
    HiddenTail& tail = tails_.back();
    tail.bytes.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
    tail.characters += std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
}

PaneText::PaneText(PaneDocuments& documents, std::size_t room, QByteArrayView compareWith)
    : documents_(&documents), room_(room), old_(compareWith), same_(!compareWith.isNull()) {}

PaneText::PaneText(PaneText&& other) noexcept
    : documents_(other.documents_),
      room_(other.room_),
      loader_(std::exchange(other.loader_, nullptr)),
      old_(other.old_),
      size_(other.size_),
      same_(other.same_),
      cutter_(std::move(other.cutter_)) {}

PaneText::~PaneText() {
    if (loader_ != nullptr) {
        loader_->Release();
    }
}

ILoader& PaneText::loader() {
    if (loader_ == nullptr) {
        loader_ = documents_->newLoader(room_);
        if (loader_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    return *loader_;
}

void PaneText::append(std::string_view utf8) {
    if (same_) {
        same_ = size_ + utf8.size() <= static_cast<std::size_t>(old_.size()) &&
                std::memcmp(old_.data() + size_, utf8.data(), utf8.size()) == 0;
    }
    size_ += utf8.size();
    cutter_.add(utf8, [this](std::string_view shown) {
        constexpr int kOk = QsciScintillaBase::SC_STATUS_OK;
        if (loader().AddData(shown.data(), static_cast<std::ptrdiff_t>(shown.size())) != kOk) {
            throw std::bad_alloc();
        }
    });
}

void* PaneText::takeDocument() {
    loader();
    return std::exchange(loader_, nullptr)->ConvertToDocument();
}

PaneText TMemo::makeText(std::size_t sizeHint, QByteArrayView compareWith) const {
    // Room past the pane's capacity would only be filled and then given back
    // with a text the pane refuses: a file too large to open, say. The editor
    // grows its buffer, copying all of it on the window's thread, when the
    // whole text is asked for with fewer than two bytes to spare, hence the
    // two bytes more.
    const std::size_t room = std::min(sizeHint, static_cast<std::size_t>(capacity_) + 2);
    return PaneText(*documents_, room, compareWith);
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
