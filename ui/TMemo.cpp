#include "ui/TMemo.h"

#include <Qsci/qsciscintilla.h>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QVBoxLayout>

#include "playlist/TStringList.h"

namespace ui {
namespace {

// Tab moves the focus on, as in any form, instead of inserting a tab.
class PaneEditor : public QsciScintilla {
  public:
    using QsciScintilla::QsciScintilla;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                        !(event->modifiers() & Qt::ShiftModifier));
            return;
        }
        QsciScintilla::keyPressEvent(event);
    }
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

QString TMemo::Text() const {
    // Straight from the editor's buffer: its own text() copies byte by byte.
    const auto length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(
        editor_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

void TMemo::SetText(QStringView text) {
    SetUtf8(text.toUtf8());
}

void TMemo::SetLines(const playlist::TStringList& lines) {
    // Straight into the editor's own encoding: a UTF-16 copy of a large list
    // would only be made to be converted again.
    qsizetype units = 0;
    for (std::ptrdiff_t i = 0; i < lines.Count(); ++i) {
        units += static_cast<qsizetype>(lines[i].size()) + 2;
    }
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes(encoder.requiredSpace(units), Qt::Uninitialized);
    char* out = bytes.data();
    for (std::ptrdiff_t i = 0; i < lines.Count(); ++i) {
        const std::u16string_view line = lines[i];
        out = encoder.appendToBuffer(out,
                                     QStringView(line.data(), static_cast<qsizetype>(line.size())));
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.data());
    SetUtf8(bytes);
}

void TMemo::SetUtf8(const QByteArray& bytes) {
    // Replacing the whole text is not an edit to undo, and recording it would
    // double the memory a large list takes.
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    editor_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                           static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
}

void TMemo::Clear() {
    SetText(QString());
}

QWidget* TMemo::Editor() const {
    return editor_;
}

}  // namespace ui
