/*
 * Lets the user look for a text in one of the form's two panes. Ctrl+F runs a modal dialog built
 * in memory, and its answer goes to the shared finder, which reads the pane and selects in it
 * through a small adapter. F3 and Shift+F3 skip the dialog and let the finder repeat its last
 * request, and the dialog opens after all when the finder declines. The finder is the state kept
 * between calls; the dialog's own state lives on the stack while the dialog runs.
 */
#include "ui/win32/Find.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Handle.h"
#include "ui/commands/Commands.h"
#include "ui/win32/Application.h"
#include "ui/win32/DialogTemplate.h"
#include "ui/win32/Pane.h"
#include "ui/win32/Text.h"

namespace winui {
namespace {

// Carries the request into the dialog and the answer out of it. It belongs to AskFind(), whose
// stack outlives the modal dialog, so the window may keep a plain pointer to it.
struct DialogState {
    commands::FindRequest request;
};

// The pointer is null until WM_INITDIALOG stores it, since a dialog gets some messages earlier.
// Just the start and the OK branch use it, and both run with it set.
INT_PTR CALLBACK FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            state = reinterpret_cast<DialogState*>(lParam);
            SetDlgItemTextW(dialog, kFindWhatId,
                            platform::win32::WideOf(state->request.needle).c_str());
            CheckDlgButton(dialog, kMatchCaseId, state->request.matchCase ? BST_CHECKED : 0);
            CheckRadioButton(dialog, kUpId, kDownId, state->request.up ? kUpId : kDownId);
            // Find Next is offered only while there is a text. This sets the rule for the first
            // showing, and EN_CHANGE keeps it with each edit.
            EnableWindow(GetDlgItem(dialog, IDOK), !state->request.needle.empty());
            CentreOnOwner(dialog);
            const HWND edit = GetDlgItem(dialog, kFindWhatId);
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
            // FALSE tells the dialog manager that the focus has been set here. The whole text is
            // selected, so typing replaces it.
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kFindWhatId:
                    if (HIWORD(wParam) == EN_CHANGE) {
                        EnableWindow(GetDlgItem(dialog, IDOK),
                                     GetWindowTextLengthW(GetDlgItem(dialog, kFindWhatId)) > 0);
                    }
                    return TRUE;
                case IDOK: {
                    const std::wstring what = WindowText(GetDlgItem(dialog, kFindWhatId));
                    // An empty text keeps the dialog open, whatever sent IDOK, so no request with
                    // an empty needle leaves the dialog.
                    if (what.empty()) {
                        return TRUE;
                    }
                    // Written before the dialog ends, because AskFind() reads it as soon as the
                    // dialog returns. Up alone is asked, since Up and Down are one radio pair.
                    // Cancel leaves the start values untouched.
                    state->request = {platform::win32::Utf8Of(what),
                                      IsDlgButtonChecked(dialog, kMatchCaseId) == BST_CHECKED,
                                      IsDlgButtonChecked(dialog, kUpId) == BST_CHECKED};
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

// A pane as find sees it.
class FoundPane : public commands::FindPane {
  public:
    explicit FoundPane(HWND pane) : pane_(pane) {}

    std::string_view Utf8() override { return pane_.Utf8(); }
    commands::TextRange Selection() override { return pane_.Selection(); }
    void Select(commands::TextRange range) override { pane_.Select(range); }

  private:
    Pane pane_;
};

}  // namespace

// Positions and sizes are in dialog units, which follow the font. The order of the Add() calls is
// the tab order. Down carries neither WS_GROUP nor a tab stop, so it shares Up's group and the
// arrow keys move between them; the WS_GROUP on Find Next ends that group.
std::optional<commands::FindRequest> AskFind(HWND owner, const commands::FindRequest& start) {
    DialogTemplate form(commands::kFindCaption, 238, 62);
    constexpr DWORD kTab = WS_TABSTOP;
    form.Add(kStatic, commands::kFindWhatCaption, SS_LEFT, -1, 6, 8, 52, 8);
    form.Add(kEdit, u"", WS_BORDER | ES_AUTOHSCROLL | kTab | WS_GROUP, kFindWhatId, 58, 6, 118, 12);
    form.Add(kButton, commands::kMatchCaseCaption, BS_AUTOCHECKBOX | kTab | WS_GROUP, kMatchCaseId,
             6, 42, 80, 12);
    form.Add(kButton, commands::kDirectionCaption, BS_GROUPBOX, -1, 92, 24, 84, 30);
    form.Add(kButton, commands::kUpCaption, BS_AUTORADIOBUTTON | kTab | WS_GROUP, kUpId, 98, 36, 36,
             12);
    form.Add(kButton, commands::kDownCaption, BS_AUTORADIOBUTTON, kDownId, 136, 36, 38, 12);
    form.Add(kButton, commands::kFindNextCaption, BS_DEFPUSHBUTTON | kTab | WS_GROUP, IDOK, 182, 6,
             50, 14);
    form.Add(kButton, commands::kCancelCaption, BS_PUSHBUTTON | kTab, IDCANCEL, 182, 24, 50, 14);
    DialogState state{start};
    // Cancel and a dialog that could not be created both give something other than IDOK, so both
    // count as no request.
    if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner, FindProc,
                                reinterpret_cast<LPARAM>(&state)) != IDOK) {
        return std::nullopt;
    }
    return state.request;
}

// True means the key is used up and must not be dispatched, even when the search finds nothing or
// fails. IsChild() also covers the buttons, which sit one level deeper, on the panel.
bool PaneFind::PreTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.hwnd != form_ && !IsChild(form_, message.hwnd))) {
        return false;
    }
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // Alt is excluded because AltGr reports itself as Ctrl and Alt together.
    if (message.wParam == 'F' && control && !shift && !alt) {
        Guarded([this] { Find(); });
        return true;
    }
    // Shift is not refused here: it is the direction, up when held.
    if (message.wParam == VK_F3 && !control && !alt) {
        Guarded([this, shift] { FindAgain(shift); });
        return true;
    }
    return false;
}

// Focus on a button or on the format choice counts as the source pane.
HWND PaneFind::FocusedPane() const {
    return GetFocus() == result_ ? result_ : source_;
}

void PaneFind::Find() {
    const HWND pane = FocusedPane();
    commands::FindRequest start = finder_.Last();
    // A selection within one line is what the user most likely looks for.
    FoundPane edit(pane);
    const std::string_view text = edit.Utf8();
    const commands::TextRange selected = edit.Selection();
    // The selection's ends are offsets into the UTF-8 text. In "ab\r\ncd" a selection from 4 to 6
    // gives "cd" and becomes the needle; one from 1 to 6 holds a line end, so the last needle
    // stays.
    const std::string_view selection = text.substr(selected.from, selected.to - selected.from);
    if (!selection.empty() && selection.find_first_of("\r\n") == std::string_view::npos) {
        start.needle = selection;
    }
    if (const std::optional<commands::FindRequest> request = AskFind(form_, start)) {
        // The other Find() asks for the focused pane again. Focusing this one first makes it
        // search the pane whose selection was read above.
        SetFocus(pane);
        Find(*request);
    }
}

void PaneFind::Find(const commands::FindRequest& request) {
    const HWND pane = FocusedPane();
    FoundPane edit(pane);
    SetFocus(pane);
    finder_.Find(edit, request, [this](std::u16string_view text) { ShowNotice(form_, text); });
}

void PaneFind::FindAgain(bool up) {
    FoundPane edit(FocusedPane());
    if (!finder_.FindAgain(edit, up,
                           [this](std::u16string_view text) { ShowNotice(form_, text); })) {
        Find();
    }
}

}  // namespace winui
