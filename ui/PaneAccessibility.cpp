/*
 * Switches the followed editors between a cheap and a full accessibility mode as assistive
 * technology comes and goes. One object for the whole process keeps weak pointers to the editors
 * and a single flag. The flag decides both which events an editor reports and whether the factory
 * here answers for it.
 */
#include "ui/PaneAccessibility.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

class AccessibilitySwitch : public QAccessible::ActivationObserver {
  public:
    static AccessibilitySwitch& instance() {
        static AccessibilitySwitch the;
        return the;
    }

    void follow(QsciScintilla* editor) {
        // Editors destroyed since the last call have left null pointers behind, which are dropped
        // here.
        std::erase_if(editors_, [](const QPointer<QsciScintilla>& e) { return e.isNull(); });
        editors_.emplace_back(editor);
        apply(editor);
    }

    void accessibilityActiveChanged(bool active) override {
        // Set before the loop, as apply() and plainInterface() both read it.
        listening_ = active;
        for (const QPointer<QsciScintilla>& editor : editors_) {
            if (editor.isNull()) {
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

  private:
    AccessibilitySwitch() {
        listening_ = QAccessible::isActive();
        // Asked before the editor's own factory, which is installed by then.
        QAccessible::installFactory(&plainInterface);
        QAccessible::installActivationObserver(this);
    }
    ~AccessibilitySwitch() override {
        QAccessible::removeActivationObserver(this);
        QAccessible::removeFactory(&plainInterface);
    }

    static QAccessibleInterface* plainInterface(const QString&, QObject* object) {
        if (listening_) {
            // Null makes Qt go on to the other factories, so the editor's own layer answers.
            return nullptr;
        }
        const auto& editors = instance().editors_;
        const auto followed = std::find(editors.begin(), editors.end(), object);
        // A null object would match the entry of a destroyed editor, hence the second test.
        if (followed == editors.end() || followed->isNull()) {
            return nullptr;
        }
        return new QAccessibleWidget(followed->data(), QAccessible::EditableText);
    }

    static void apply(QsciScintilla* editor) {
        editor->SendScintilla(
            QsciScintillaBase::SCI_SETMODEVENTMASK,
            static_cast<unsigned long>(listening_ ? QsciScintillaBase::SC_MODEVENTMASKALL : 0));
    }

    // Static because Qt calls the factory as a plain function, with no object.
    static inline bool listening_ = false;
    std::vector<QPointer<QsciScintilla>> editors_;
};

}  // namespace

void followAccessibility(QsciScintilla* editor) {
    AccessibilitySwitch::instance().follow(editor);
}

}  // namespace ui
