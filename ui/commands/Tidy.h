#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "playlist/M3uList.h"
#include "playlist/Workbench.h"

// Tidying a list, once for both windows: the source pane's list, with the
// files the user adds merged after it, renamed, filtered by group,
// deduplicated and sorted, written into the result pane in the chosen
// format. The windows draw the dialog; what it offers and what it does with
// the user's choices is here.

namespace commands {

class Window;

// The entry of the panes' context menus, and the dialog's texts.
inline constexpr std::u16string_view kTidyEntryCaption = u"整理列表…";
inline constexpr std::u16string_view kTidyCaption = u"整理列表";
inline constexpr std::u16string_view kTidyFilesCaption = u"合并文件(&M)：";
inline constexpr std::u16string_view kTidyAddFilesCaption = u"添加(&A)…";
inline constexpr std::u16string_view kTidyRemoveFileCaption = u"移除(&R)";
inline constexpr std::u16string_view kTidyGroupsCaption = u"保留的分组(&G)：";
inline constexpr std::u16string_view kTidyDedupeCaption = u"去除重复(&D)：";
// In the order of playlist::Dedupe.
inline constexpr std::u16string_view kTidyDedupeItems[] = {u"不去除", u"名称和地址都相同",
                                                           u"地址相同（保留第一个）",
                                                           u"名称和分组相同（其余地址作为备用）"};
inline constexpr std::u16string_view kTidySortCaption = u"排序(&S)：";
// In the order of playlist::SortBy.
inline constexpr std::u16string_view kTidySortItems[] = {u"不排序", u"按分组", u"按名称",
                                                         u"按分组，组内按名称"};
inline constexpr std::u16string_view kTidyGroupsByNameCaption = u"分组按名称排列(&O)";
inline constexpr std::u16string_view kTidyRenameCaption =
    u"重命名规则(&N)（每行一条：正则表达式=替换文本）：";
inline constexpr std::u16string_view kTidyNameFromTvgNameCaption = u"名称取自 tvg-name(&T)";
inline constexpr std::u16string_view kTidyIgnoreCaseCaption = u"重命名规则不区分大小写(&I)";
inline constexpr std::u16string_view kTidyNoGroup = u"（无分组）";
inline constexpr std::u16string_view kOkCaption = u"确定";

// What the dialog shows and the user chooses. The window's dialog reads
// Groups() and Files(), sets the choices and `keep` of each group, and calls
// AddFiles(), RemoveFile() and Accept() as the user asks.
class TidyDialog {
  public:
    struct Group {
        std::string name;  // UTF-8; empty for channels of no group
        std::size_t channels = 0;
        bool keep = true;
    };

    // The source pane's list, already read.
    TidyDialog(Window& window, playlist::M3uList source);
    ~TidyDialog();
    TidyDialog(const TidyDialog&) = delete;
    TidyDialog& operator=(const TidyDialog&) = delete;

    // The groups of every list, in the order they first come; a group
    // keeps its check as files come and go.
    std::vector<Group>& Groups() noexcept { return groups_; }
    // What the group list shows for a group: its name and its count.
    static std::u16string GroupLabel(const Group& group);
    // The files merged after the source, as the list shows them.
    std::vector<std::u16string> Files() const;

    // Asks for files and reads them, as Open would, to merge after the
    // others. False when nothing was added.
    bool AddFiles();
    void RemoveFile(std::size_t index);

    // The choices besides the groups; indices into kTidyDedupeItems and
    // kTidySortItems.
    int dedupe = 0;
    int sort = 0;
    bool groupsByName = false;
    std::u16string renameRules;  // a rule a line
    bool nameFromTvgName = false;
    bool ignoreCase = false;

    // Checks the choices: false, after telling the user what is wrong, when
    // the dialog is to stay open.
    bool Accept();

  private:
    friend void Tidy(Window& window);
    struct Merged;

    void CountGroups();

    Window& window_;
    playlist::M3uList source_;
    std::vector<std::unique_ptr<Merged>> merged_;
    std::vector<Group> groups_;
    playlist::Operations operations_;
};

// The tidy command: reads the source pane's list, shows the dialog, and
// writes the tidied list into the result pane, as an edit the user can undo.
void Tidy(Window& window);

// What tidying did, for the notice afterwards.
std::u16string TidyReport(std::size_t files, const playlist::WorkbenchCounts& counts);

}  // namespace commands
