#include "ui/qt/PaneFind.h"

#include <Qsci/qsciscintilla.h>
#include <QKeySequence>
#include <QShortcut>

#include <string_view>

#include "ui/qt/Dialogs.h"
#include "ui/qt/FindDialog.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TMemo.h"

namespace ui {
namespace {

// The pane's editor, as find sees it: the bytes it shows, in UTF-8. The
// hidden rest of a line too long to show is not looked through, as it
// cannot be selected.
class EditorPane : public commands::FindPane {
  public:
    explicit EditorPane(QsciScintilla& editor) : editor_(editor) {}

    std::string_view Utf8() override {
        // Straight from the editor's buffer: its own text() copies.
        const auto length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const auto* bytes = static_cast<const char*>(
            editor_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        return {bytes, static_cast<std::size_t>(length)};
    }
    commands::TextRange Selection() override {
        return {static_cast<std::size_t>(
                    editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
                static_cast<std::size_t>(
                    editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))};
    }
    void Select(commands::TextRange range) override {
        const auto from = static_cast<unsigned long>(range.from);
        const auto to = static_cast<long>(range.to);
        editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to);
        // The match's start first, where a long line scrolls sideways.
        editor_.SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(to),
                              static_cast<long>(from));
    }

  private:
    QsciScintilla& editor_;
};

QsciScintilla& editorOf(const TMemo& memo) {
    return *qobject_cast<QsciScintilla*>(memo.editor());
}

}  // namespace

PaneFind::PaneFind(QWidget* form, TMemo* source, TMemo* result)
    : QObject(form), form_(form), source_(source), result_(result) {
    const auto shortcut = [this, form](QKeySequence keys, auto action) {
        auto* s = new QShortcut(keys, form);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, Application()->guarded(action));
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { find(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { findAgain(false); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findAgain(true); });
}

TMemo* PaneFind::pane() const {
    // The form's focus widget, which stays while another window is active.
    return form_->focusWidget() == result_->editor() ? result_ : source_;
}

void PaneFind::find() {
    TMemo* memo = pane();
    QsciScintilla& editor = editorOf(*memo);
    commands::FindRequest start = finder_.Last();
    // A selection within one line is what the user most likely looks for;
    // a large one, the whole list say, is not worth copying to see.
    constexpr long kLongestSelection = 1024;
    const long selectedBytes = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) -
                               editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const QString selected =
        selectedBytes > 0 && selectedBytes <= kLongestSelection ? editor.selectedText() : QString();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
        !selected.contains(QLatin1Char('\r'))) {
        start.needle = selected.toStdString();
    }
    FindDialog dialog(start, form_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Not every window system gives the form back its activation.
    form_->activateWindow();
    if (accepted) {
        find(dialog.request());
    }
}

void PaneFind::find(const commands::FindRequest& request) {
    TMemo* memo = pane();
    EditorPane target(editorOf(*memo));
    memo->setFocus();
    finder_.Find(target, request, [this](std::u16string_view text) {
        showMessage(form_, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    });
}

void PaneFind::findAgain(bool up) {
    TMemo* memo = pane();
    EditorPane target(editorOf(*memo));
    const bool asked = finder_.FindAgain(target, up, [this](std::u16string_view text) {
        showMessage(form_, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    });
    if (!asked) {
        find();
    }
}

}  // namespace ui
