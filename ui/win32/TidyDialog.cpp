/*
 * Builds a modal dialog template in memory and runs it on the caller's TidyDialog object, whose
 * pointer travels through WM_INITDIALOG into DWLP_USER. Init fills the controls from the object.
 * Adding or removing a file first saves the group checks, then changes the object, then rebuilds
 * both lists from it. OK copies the controls into the object and closes only if the object accepts
 * them; Cancel copies nothing, though checks saved by an earlier add or remove stay in it.
 */
#include "ui/win32/TidyDialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <vector>

#include "ui/commands/Commands.h"
#include "ui/commands/Tidy.h"
#include "ui/win32/Application.h"
#include "ui/win32/DialogTemplate.h"
#include "ui/win32/Text.h"

namespace winui {
namespace {

// A dialog template can name these system classes by atom; the list view has none and is added by
// its class name.
constexpr WORD kListBox = 0x83;
constexpr WORD kComboBox = 0x85;

// The checks of the group list back into the commands' groups.
void KeepChecks(HWND dialog, commands::TidyDialog& tidy) {
    const HWND list = GetDlgItem(dialog, kTidyGroupsId);
    std::vector<commands::TidyDialog::Group>& groups = tidy.Groups();
    const int count = ListView_GetItemCount(list);
    // Row i stands for groups[i], because ShowLists inserts the rows in group order and the list
    // has no sort style. The double bound keeps the index valid if the two counts differ.
    for (int i = 0; i < count && i < static_cast<int>(groups.size()); ++i) {
        groups[static_cast<std::size_t>(i)].keep = ListView_GetCheckState(list, i) != FALSE;
    }
}

// Refills both lists from the object, discarding the check marks on screen. Once the user can have
// changed them, KeepChecks must run first.
void ShowLists(HWND dialog, commands::TidyDialog& tidy) {
    const HWND files = GetDlgItem(dialog, kTidyFilesId);
    ListBox_ResetContent(files);
    for (const std::u16string& file : tidy.Files()) {
        ListBox_AddString(files, Wide(file).c_str());
    }
    // The emptied list box has no selection, so there is nothing to remove until the next
    // LBN_SELCHANGE.
    EnableWindow(GetDlgItem(dialog, kTidyRemoveFileId), FALSE);
    const HWND list = GetDlgItem(dialog, kTidyGroupsId);
    ListView_DeleteAllItems(list);
    int row = 0;
    for (const commands::TidyDialog::Group& group : tidy.Groups()) {
        // Not const, because pszText takes a mutable pointer; the control copies the text during
        // the insert.
        std::wstring label = Wide(commands::TidyDialog::GroupLabel(group));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = label.data();
        ListView_InsertItem(list, &item);
        // Works only with LVS_EX_CHECKBOXES already set, which Init does before its call to
        // ShowLists.
        ListView_SetCheckState(list, row, group.keep);
        ++row;
    }
    // For the last column, here the sole one, this setting fills the remaining width of the list.
    ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER);
}

// Adds the items in array order to a box without CBS_SORT, so the selected index is also the array
// index. Accept reads the same index back.
template <std::size_t N>
void FillChoice(HWND box, const std::u16string_view (&items)[N], int index) {
    for (const std::u16string_view item : items) {
        ComboBox_AddString(box, Wide(item).c_str());
    }
    ComboBox_SetCurSel(box, index);
}

void Init(HWND dialog, commands::TidyDialog& tidy) {
    const HWND list = GetDlgItem(dialog, kTidyGroupsId);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    // Report view shows no rows without a column. The width of 100 holds only until ShowLists
    // sizes it.
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(list, 0, &column);
    FillChoice(GetDlgItem(dialog, kTidyDedupeId), commands::kTidyDedupeItems, tidy.dedupe);
    FillChoice(GetDlgItem(dialog, kTidySortId), commands::kTidySortItems, tidy.sort);
    CheckDlgButton(dialog, kTidyGroupsByNameId, tidy.groupsByName ? BST_CHECKED : 0);
    SetDlgItemTextW(dialog, kTidyRenameRulesId, Wide(tidy.renameRules).c_str());
    CheckDlgButton(dialog, kTidyNameFromTvgNameId, tidy.nameFromTvgName ? BST_CHECKED : 0);
    CheckDlgButton(dialog, kTidyIgnoreCaseId, tidy.ignoreCase ? BST_CHECKED : 0);
    ShowLists(dialog, tidy);
    CentreOnOwner(dialog);
}

// Copies every control into the object before asking it to accept, so the new values stay there
// even when it returns false and the dialog remains open.
bool Accept(HWND dialog, commands::TidyDialog& tidy) {
    KeepChecks(dialog, tidy);
    tidy.dedupe = ComboBox_GetCurSel(GetDlgItem(dialog, kTidyDedupeId));
    tidy.sort = ComboBox_GetCurSel(GetDlgItem(dialog, kTidySortId));
    tidy.groupsByName = IsDlgButtonChecked(dialog, kTidyGroupsByNameId) == BST_CHECKED;
    const std::wstring rules = WindowText(GetDlgItem(dialog, kTidyRenameRulesId));
    tidy.renameRules.assign(rules.begin(), rules.end());
    tidy.nameFromTvgName = IsDlgButtonChecked(dialog, kTidyNameFromTvgNameId) == BST_CHECKED;
    tidy.ignoreCase = IsDlgButtonChecked(dialog, kTidyIgnoreCaseId) == BST_CHECKED;
    return tidy.Accept();
}

INT_PTR CALLBACK TidyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it. Earlier messages such as WM_SETFONT fall to the
    // default branch, which doesn't use it.
    auto* tidy = reinterpret_cast<commands::TidyDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Init(dialog, *reinterpret_cast<commands::TidyDialog*>(lParam));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kTidyAddFilesId:
                    // A failure to read comes up in the error box, the dialog still open.
                    Guarded([&] {
                        // Saved before the lists are rebuilt: a group the user has just unchecked
                        // would otherwise come back with its old keep value. If AddFiles() returns
                        // false, the lists stay as they are.
                        KeepChecks(dialog, *tidy);
                        if (tidy->AddFiles()) {
                            ShowLists(dialog, *tidy);
                        }
                    });
                    return TRUE;
                case kTidyRemoveFileId: {
                    const int row = ListBox_GetCurSel(GetDlgItem(dialog, kTidyFilesId));
                    // With no selection the row is LB_ERR, which is -1. Otherwise it is the index
                    // in Files(), as the list box isn't sorted: row 1 removes the second file.
                    if (row >= 0) {
                        KeepChecks(dialog, *tidy);
                        tidy->RemoveFile(static_cast<std::size_t>(row));
                        ShowLists(dialog, *tidy);
                    }
                    return TRUE;
                }
                case kTidyFilesId:
                    // The list box also reports other events under this id; only a change of
                    // selection matters to the Remove button.
                    if (HIWORD(wParam) == LBN_SELCHANGE) {
                        EnableWindow(GetDlgItem(dialog, kTidyRemoveFileId),
                                     ListBox_GetCurSel(GetDlgItem(dialog, kTidyFilesId)) >= 0);
                    }
                    return TRUE;
                case IDOK:
                    Guarded([&] {
                        if (Accept(dialog, *tidy)) {
                            EndDialog(dialog, IDOK);
                        }
                    });
                    return TRUE;
                // Esc and the caption's close command arrive here too, as the dialog manager turns
                // both into IDCANCEL.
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

}  // namespace

bool AskTidy(HWND owner, commands::TidyDialog& tidy) {
    // The layout keeps a margin of 7 on both sides: full-width controls start at 7 and are 246
    // wide, ending at 253 of 260.
    DialogTemplate form(commands::kTidyCaption, 260, 312);
    // WS_GROUP on each of these controls makes it a group of its own, so the arrow keys don't move
    // the focus from one to another.
    constexpr DWORD kTab = WS_TABSTOP | WS_GROUP;
    form.Add(kStatic, commands::kTidyFilesCaption, SS_LEFT, -1, 7, 7, 190, 8);
    form.Add(kListBox, u"", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | kTab,
             kTidyFilesId, 7, 17, 190, 40);
    form.Add(kButton, commands::kTidyAddFilesCaption, BS_PUSHBUTTON | kTab, kTidyAddFilesId, 203,
             17, 50, 14);
    form.Add(kButton, commands::kTidyRemoveFileCaption, BS_PUSHBUTTON | kTab, kTidyRemoveFileId,
             203, 35, 50, 14);
    form.Add(kStatic, commands::kTidyGroupsCaption, SS_LEFT, -1, 7, 63, 246, 8);
    form.Add(std::u16string_view(u"SysListView32"), u"",
             WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | kTab,
             kTidyGroupsId, 7, 73, 246, 80);
    form.Add(kStatic, commands::kTidyDedupeCaption, SS_LEFT, -1, 7, 161, 60, 8);
    // The height of 80 includes the dropped-down list; the closed box takes its height from the
    // font.
    form.Add(kComboBox, u"", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, kTidyDedupeId, 70, 159, 183, 80);
    form.Add(kStatic, commands::kTidySortCaption, SS_LEFT, -1, 7, 178, 60, 8);
    form.Add(kComboBox, u"", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, kTidySortId, 70, 176, 183, 80);
    form.Add(kButton, commands::kTidyGroupsByNameCaption, BS_AUTOCHECKBOX | kTab,
             kTidyGroupsByNameId, 70, 193, 183, 10);
    form.Add(kStatic, commands::kTidyRenameCaption, SS_LEFT, -1, 7, 210, 246, 8);
    // ES_WANTRETURN lets Enter start a new line of rules instead of pressing the default OK
    // button.
    form.Add(kEdit, u"",
             WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                 ES_WANTRETURN | kTab,
             kTidyRenameRulesId, 7, 220, 246, 40);
    form.Add(kButton, commands::kTidyNameFromTvgNameCaption, BS_AUTOCHECKBOX | kTab,
             kTidyNameFromTvgNameId, 7, 265, 246, 10);
    form.Add(kButton, commands::kTidyIgnoreCaseCaption, BS_AUTOCHECKBOX | kTab, kTidyIgnoreCaseId,
             7, 278, 246, 10);
    form.Add(kButton, commands::kOkCaption, BS_DEFPUSHBUTTON | kTab, IDOK, 149, 293, 50, 14);
    form.Add(kButton, commands::kCancelCaption, BS_PUSHBUTTON | kTab, IDCANCEL, 203, 293, 50, 14);
    // The call returns only after the dialog has closed, so `form` and `tidy` outlive each use of
    // their pointers. Cancel and a failure to create the dialog both give false, as neither result
    // equals IDOK.
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner, TidyProc,
                                   reinterpret_cast<LPARAM>(&tidy)) == IDOK;
}

}  // namespace winui
