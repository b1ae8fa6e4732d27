#pragma once

#include <windows.h>

namespace commands {
class TidyDialog;
}

namespace winui {

// The tidy dialog's controls, for the tests to find them.
enum TidyDialogId : int {
    kTidyFilesId = 1201,
    kTidyAddFilesId,
    kTidyRemoveFileId,
    kTidyGroupsId,
    kTidyDedupeId,
    kTidySortId,
    kTidyGroupsByNameId,
    kTidyRenameRulesId,
    kTidyNameFromTvgNameId,
    kTidyIgnoreCaseId,
};

// The tidy dialog over `owner`, modal: files to merge, the groups to keep,
// deduplication, sorting and rename rules. True once the user accepted it
// and the commands took the choices.
bool AskTidy(HWND owner, commands::TidyDialog& tidy);

}  // namespace winui
