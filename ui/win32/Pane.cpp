#include "ui/win32/Pane.h"

#include <ole2.h>

#include <ILoader.h>
#include <Scintilla.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/win32/Handle.h"
#include "ui/commands/PaneKeys.h"
#include "ui/scintilla/PaneBindings.h"

namespace winui {
namespace {

constexpr wchar_t kPaneClass[] = L"Scintilla";

void RegisterPaneClass() {
    static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
    (void)registered;
}

// The component takes colours as 0xBBGGRR, as the system gives them; an
// element's colour also has its opacity in the top byte.
LPARAM Opaque(COLORREF colour) {
    return static_cast<LPARAM>(colour | 0xFF000000u);
}

}  // namespace

HWND Pane::Create(HWND parent, int id, DWORD exStyle, DWORD style) {
    RegisterPaneClass();
    const HWND window =
        CreateWindowExW(exStyle, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    const Pane pane(window);
    // Plain text: no style bytes beside the characters, lines as Windows ends them.
    const LRESULT document = pane.Send(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    pane.Send(SCI_SETDOCPOINTER, 0, document);
    pane.Send(SCI_RELEASEDOCUMENT, 0, document);
    pane.Send(SCI_SETEOLMODE, SC_EOL_CRLF);
    pane.Send(SCI_SETMARGINS, 0);
    pane.Send(SCI_USEPOPUP, SC_POPUP_NEVER);
    pane.Send(SCI_SETSCROLLWIDTH, 1);
    pane.Send(SCI_SETSCROLLWIDTHTRACKING, TRUE);
    pane.Send(SCI_SETMOUSEWHEELCAPTURES, FALSE);
    // The lines on show keep their layout: a very long line is laid out
    // once, not again at every key.
    pane.Send(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    scintilla_pane::BindPaneKeys(
        [&pane](scintilla_pane::Message message, unsigned long wParam, long lParam) {
            pane.Send(static_cast<UINT>(message), wParam, lParam);
        });
    pane.Send(SCI_STYLESETFORE, STYLE_DEFAULT, GetSysColor(COLOR_WINDOWTEXT));
    pane.Send(SCI_STYLESETBACK, STYLE_DEFAULT, GetSysColor(COLOR_WINDOW));
    pane.Send(SCI_STYLECLEARALL);
    pane.Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT,
              Opaque(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    pane.Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK,
              Opaque(GetSysColor(COLOR_HIGHLIGHT)));
    pane.Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET, Opaque(GetSysColor(COLOR_WINDOWTEXT)));
    pane.Send(SCI_HIDESELECTION, TRUE);
    // Files dropped from the shell come as WM_DROPFILES, as to an edit
    // field, which takes no text dragged in.
    RevokeDragDrop(window);
    return window;
}

void Pane::SetFont(const LOGFONTW& font, UINT dpi) const {
    const std::string name = platform::win32::Utf8Of(std::wstring_view(font.lfFaceName));
    // The font's height in pixels at `dpi`, in the hundredths of a point
    // the component takes; it scales them by its own density.
    const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    const int hundredths = MulDiv(height, 72 * 100, static_cast<int>(dpi));
    Send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(name.c_str()));
    Send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, hundredths);
    Send(SCI_STYLESETWEIGHT, STYLE_DEFAULT, font.lfWeight == 0 ? FW_NORMAL : font.lfWeight);
    Send(SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, SC_CHARSET_DEFAULT);
    Send(SCI_STYLECLEARALL);
}

std::string_view Pane::Utf8() const {
    const auto size = static_cast<std::size_t>(Send(SCI_GETLENGTH));
    const auto* text = reinterpret_cast<const char*>(Send(SCI_GETCHARACTERPOINTER));
    return {text, size};
}

bool Pane::Empty() const {
    return Send(SCI_GETLENGTH) == 0;
}

commands::TextRange Pane::Selection() const {
    return {static_cast<std::size_t>(Send(SCI_GETSELECTIONSTART)),
            static_cast<std::size_t>(Send(SCI_GETSELECTIONEND))};
}

void Pane::Select(commands::TextRange range) const {
    Send(SCI_SETSEL, range.from, static_cast<LPARAM>(range.to));
    Send(SCI_SCROLLCARET);
}

void Pane::SelectAll() const {
    Send(SCI_SELECTALL);
}

bool Pane::CanUndo() const {
    return Send(SCI_CANUNDO) != 0;
}

bool Pane::ReadOnly() const {
    return Send(SCI_GETREADONLY) != 0;
}

void Pane::Undo() const {
    Send(SCI_UNDO);
}

void Pane::SetText(std::string_view utf8) const {
    Send(SCI_SETUNDOCOLLECTION, FALSE);
    Send(SCI_CLEARALL);
    Send(SCI_APPENDTEXT, utf8.size(), reinterpret_cast<LPARAM>(utf8.data()));
    Send(SCI_SETUNDOCOLLECTION, TRUE);
    Send(SCI_EMPTYUNDOBUFFER);
    ShowFromStart();
}

void Pane::ReplaceAll(std::string_view utf8) const {
    Send(SCI_SETTARGETRANGE, 0, Send(SCI_GETLENGTH));
    Send(SCI_REPLACETARGET, utf8.size(), reinterpret_cast<LPARAM>(utf8.data()));
    Send(SCI_SETEMPTYSELECTION, 0);
}

void Pane::ShowDocument(void* document) const {
    Send(SCI_SETDOCPOINTER, 0, reinterpret_cast<LPARAM>(document));
    Send(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<LPARAM>(document));
    // A document is made without undo, which typing in the pane needs.
    Send(SCI_SETUNDOCOLLECTION, TRUE);
    Send(SCI_EMPTYUNDOBUFFER);
    ShowFromStart();
}

void Pane::ShowFromStart() const {
    Send(SCI_SETEMPTYSELECTION, 0);
    Send(SCI_SETFIRSTVISIBLELINE, 0);
    Send(SCI_SETXOFFSET, 0);
    // The scroll range follows the widest line shown since: a new text
    // scrolls as far as its own lines need.
    Send(SCI_SETSCROLLWIDTH, 1);
}

std::optional<LRESULT> Pane::Answer(UINT message, WPARAM wParam, LPARAM) const {
    using commands::pane_keys::Action;
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_TAB) {
                commands::pane_keys::Modifiers modifiers = commands::pane_keys::kNone;
                modifiers |= GetKeyState(VK_SHIFT) < 0 ? commands::pane_keys::kShift : 0;
                modifiers |= GetKeyState(VK_CONTROL) < 0 ? commands::pane_keys::kCtrl : 0;
                const auto action =
                    commands::pane_keys::ActionOf(commands::pane_keys::Key::Tab, modifiers);
                if (action == Action::FocusNext || action == Action::FocusPrevious) {
                    SendMessageW(GetParent(window_), WM_NEXTDLGCTL, action == Action::FocusPrevious,
                                 FALSE);
                    return 0;
                }
            }
            return std::nullopt;
        // What an edit field does not type: the component would insert
        // any control character its key map leaves alone.
        case WM_CHAR:
            if (wParam < 0x20 || wParam == 0x7F) {
                return 0;
            }
            return std::nullopt;
        // Ctrl and the wheel never zoom, as in an edit field.
        case WM_MOUSEWHEEL:
            if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0) {
                return 0;
            }
            return std::nullopt;
        case WM_SETFOCUS:
            Send(SCI_HIDESELECTION, FALSE);
            return std::nullopt;
        case WM_KILLFOCUS:
            Send(SCI_HIDESELECTION, TRUE);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

HWND CreateDocumentMaker(HWND parent) {
    RegisterPaneClass();
    return CreateWindowExW(0, kPaneClass, L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

PaneText::PaneText(HWND maker, std::size_t sizeHint, const char* compareWith,
                   std::size_t compareSize)
    : maker_(maker),
      room_(sizeHint),
      compareWith_(compareWith),
      compareSize_(compareSize),
      same_(compareWith != nullptr) {}

PaneText::~PaneText() {
    if (loader_ != nullptr) {
        loader_->Release();
    }
}

Scintilla::ILoader& PaneText::Loader() {
    if (loader_ == nullptr) {
        // Sent, not called: the maker belongs to the window's thread, which
        // answers while it waits for a command's worker.
        loader_ = reinterpret_cast<Scintilla::ILoader*>(
            SendMessageW(maker_, SCI_CREATELOADER, room_, SC_DOCUMENTOPTION_STYLES_NONE));
        if (loader_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    return *loader_;
}

void PaneText::ExpectSize(std::size_t bytes) {
    if (loader_ == nullptr) {
        room_ = bytes;
    }
}

void PaneText::Append(std::string_view utf8) {
    if (same_) {
        same_ = size_ + utf8.size() <= compareSize_ &&
                std::memcmp(compareWith_ + size_, utf8.data(), utf8.size()) == 0;
    }
    size_ += utf8.size();
    if (Loader().AddData(utf8.data(), static_cast<Sci_Position>(utf8.size())) != SC_STATUS_OK) {
        throw std::bad_alloc();
    }
}

void* PaneText::TakeDocument() {
    Loader();
    return std::exchange(loader_, nullptr)->ConvertToDocument();
}

}  // namespace winui
