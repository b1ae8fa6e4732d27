#include "ui/qt/PaneDocuments.h"

#include "platform/HugePages.h"
#include "ui/qt/EditorLoader.h"

namespace ui {

ILoader* PaneDocuments::newLoader(std::size_t room) {
    const std::lock_guard lock(mutex_);
    // The editor clears the whole room as soon as it takes it.
    const platform::FilledWhole filled(room);
    // A plain pane styles nothing, and a document without style bytes takes
    // in a large list at half the cost.
    return reinterpret_cast<ILoader*>(
        maker_.SendScintilla(QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(room),
                             static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
}

}  // namespace ui
