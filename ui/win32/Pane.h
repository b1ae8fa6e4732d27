#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "ui/commands/Commands.h"
#include "ui/commands/Find.h"

namespace Scintilla {
class ILoader;
}

namespace winui {

// A pane: the editor component's own window, which lays out only the lines
// it shows and so takes a list of millions of lines in a moment, set up to
// look and answer as a plain edit field does (the pane keys' table, the
// system's colours and font, no margins, no menu of its own, files dropped
// from the shell). Positions are UTF-8 offsets, as the component counts.
class Pane {
  public:
    explicit Pane(HWND window) noexcept : window_(window) {}

    // A new pane's window; its caller's subclass sees every message first.
    static HWND Create(HWND parent, int id, DWORD exStyle, DWORD style);

    HWND handle() const noexcept { return window_; }

    // The pane's characters from the form's font at its density.
    void SetFont(const LOGFONTW& font, UINT dpi) const;

    // The whole text, valid until it next changes.
    std::string_view Utf8() const;
    bool Empty() const;
    commands::TextRange Selection() const;
    // Selects and scrolls the selection into view.
    void Select(commands::TextRange range) const;
    void SelectAll() const;
    bool CanUndo() const;
    bool ReadOnly() const;
    // Undoes the last edit, as the edit commands' message asks.
    void Undo() const;

    // A text of its own, from its top-left, with nothing to undo.
    void SetText(std::string_view utf8) const;
    // The whole text replaced by one edit that undo takes back.
    void ReplaceAll(std::string_view utf8) const;
    // Shows a document made by a PaneText; the pane takes its reference.
    void ShowDocument(void* document) const;

    // Takes the answers of an edit field to its messages: Esc and other
    // control characters typed change nothing, Tab moves the focus as the
    // table says, the selection shows only with the focus. The answer, when
    // the message is answered.
    std::optional<LRESULT> Answer(UINT message, WPARAM wParam, LPARAM lParam) const;

  private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(window_, message, wParam, lParam);
    }
    // From the top-left, as a new text in an edit field.
    void ShowFromStart() const;

    HWND window_;
};

// A pane's whole new text, made into a document of the component's on the
// thread that adds to it while the pane goes on showing its old one; the
// component indexes the lines as they come, so showing it then costs the
// window's thread nothing more. Documents are made by a hidden window of
// their own: the component resets the line map of the view that makes one.
class PaneText : public commands::NewText {
  public:
    // `compareWith`, when not null, is the text it is compared with, which
    // must stay as it is while this lives.
    PaneText(HWND maker, std::size_t sizeHint, const char* compareWith, std::size_t compareSize);
    ~PaneText() override;
    PaneText(const PaneText&) = delete;
    PaneText& operator=(const PaneText&) = delete;

    void Append(std::string_view utf8) override;
    bool WantsSize() const override { return true; }
    void ExpectSize(std::size_t bytes) override;

    // Whether the text is, byte for byte, the one it was compared with.
    bool Same() const noexcept { return same_ && size_ == compareSize_; }
    // The document, once; the caller owns its reference.
    void* TakeDocument();

  private:
    Scintilla::ILoader& Loader();

    HWND maker_;
    std::size_t room_;
    Scintilla::ILoader* loader_ = nullptr;
    const char* compareWith_;
    std::size_t compareSize_;
    std::size_t size_ = 0;
    bool same_;
};

// The hidden window that makes a form's documents.
HWND CreateDocumentMaker(HWND parent);

}  // namespace winui
