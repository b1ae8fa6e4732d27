#include "ui/TMemo.h"

#include <Qsci/qsciscintilla.h>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVBoxLayout>

#include <memory>

#include "platform/HugePages.h"

namespace ui {
namespace {

// Tab moves the focus on, as in any form, instead of inserting a tab.
// The context menu is the pane's, with its own entries after the editor's.
class PaneEditor : public QsciScintilla {
  public:
    explicit PaneEditor(TMemo* memo) : QsciScintilla(memo), memo_(memo) {}

  protected:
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

}  // namespace

TMemo::TMemo(QWidget* parent) : QFrame(parent), editor_(new PaneEditor(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    setFocusProxy(editor_);

    // A plain pane styles nothing; a document without style bytes halves what
    // a large list costs to take in. Document settings follow, on this one.
    const auto document = editor_->SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0,
                                                 QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
    editor_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document);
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
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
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
    // Straight from the editor's buffer: its own text() copies byte by byte.
    const auto length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(
        editor_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return {bytes, static_cast<qsizetype>(length)};
}

QString TMemo::text() const {
    // QString::fromUtf8 would drop a leading U+FEFF, which is a character of
    // the pane like any other.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QByteArrayView bytes = utf8();
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    platform::AdviseHugePages(text.data(), static_cast<std::size_t>(text.size()) * 2);
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

namespace {

QByteArray Utf8Of(QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes(encoder.requiredSpace(text.size()), Qt::Uninitialized);
    platform::AdviseHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    char* end = encoder.appendToBuffer(bytes.data(), text);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

}  // namespace

void TMemo::setText(QStringView text) {
    setUtf8(Utf8Of(text));
}

void TMemo::setUtf8UnlessSame(QByteArrayView bytes) {
    if (bytes != utf8()) {
        setUtf8(bytes);
    }
}

void TMemo::setUtf8(QByteArrayView bytes) {
    // Replacing the whole text is not an edit to undo, and recording it would
    // double the memory a large list takes.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    // Nobody listens for the text of a whole replacement, and the editor's
    // wrapper would copy all of it into UTF-16 to tell them.
    const auto eventMask = editor_->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    editor_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // The editor's own buffer, sized once and on huge pages where the
    // system gives them, before the text is copied in.
    editor_->SendScintilla(QsciScintillaBase::SCI_ALLOCATE,
                           static_cast<unsigned long>(bytes.size()) + 1);
    platform::AdviseHugePages(
        editor_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER),
        static_cast<std::size_t>(bytes.size()) + 1);
    editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                           static_cast<unsigned long>(bytes.size()), bytes.data());
    editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, eventMask);
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
}

void TMemo::clear() {
    setUtf8({});
}

void TMemo::acceptFileDrops() {
    editor_->setAcceptDrops(true);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
}

bool TMemo::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.size() == 1 && urls.first().isLocalFile()) {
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
