/*
 * Turns the user's tidying choices into a new list for the result pane. Tidy() reads the source
 * list in one long task, hands it to a TidyDialog, and goes on only when AskTidy() gives true; a
 * second long task then merges, applies and converts. The dialog holds the lists to merge and
 * recounts their groups after each change, while Accept() packs the choices into the operations
 * that Tidy() applies. Accept() must therefore have succeeded before the second task, which moves
 * the lists out of the dialog and leaves them spent.
 */
#include "ui/commands/Tidy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/PaneFile.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "platform/TextTools.h"
#include "playlist/ConvertText.h"
#include "ui/commands/Commands.h"
#include "ui/commands/NumberText.h"

namespace commands {
namespace {

std::u16string Quoted(std::string_view utf8) {
    std::u16string text(u"“");
    return text.append(platform::Utf16FromUtf8(utf8)).append(u"”");
}

// A rule a line; blank lines are no rules.
std::vector<std::string> RulesOf(std::u16string_view text) {
    std::vector<std::string> rules;
    std::size_t at = 0;
    while (at <= text.size()) {
        // On the last line find() gives npos, which min() brings down to the text's length; npos +
        // 1 would wrap to 0 and the loop would never end. "a=b\n" yields "a=b", then an empty line
        // at 4, and stops at 5.
        const std::size_t end = std::min(text.find(u'\n', at), text.size());
        std::u16string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        // Blanks matter only to this test: a rule that is kept goes on with its leading and
        // trailing spaces.
        if (line.find_first_not_of(u" \t") != std::u16string_view::npos) {
            rules.push_back(platform::Utf8FromUtf16(line));
        }
        at = end + 1;
    }
    return rules;
}

}  // namespace

struct TidyDialog::Merged {
    platform::Path path;
    playlist::M3uList list;
};

TidyDialog::TidyDialog(Window& window, playlist::M3uList source)
    : window_(window), source_(std::move(source)) {
    CountGroups();
}

// Defaulted here and not in the header, since the unique_ptrs need Merged to be complete when they
// delete it.
TidyDialog::~TidyDialog() = default;

// Rebuilds the groups from the source and then the merged lists, adding up equal names: 3 channels
// of a group in the source and 2 in a file give one entry of 5. Checks are carried over by name
// and a new group starts checked. A group that goes with its last file loses its check and comes
// back checked. References into Groups() do not outlast a call.
void TidyDialog::CountGroups() {
    std::unordered_map<std::string, bool> kept;
    for (const Group& group : groups_) {
        kept.emplace(group.name, group.keep);
    }
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;
    const auto count = [&](const playlist::M3uList& list) {
        for (auto& [name, channels] : playlist::Groups(list)) {
            // For a new name, groups.size() is the place the push_back below gives it. The name is
            // moved away only after both maps have been searched.
            const auto [at, added] = index.try_emplace(name, groups.size());
            if (added) {
                const auto was = kept.find(name);
                groups.push_back({std::move(name), 0, was == kept.end() || was->second});
            }
            groups[at->second].channels += channels;
        }
    };
    count(source_);
    for (const std::unique_ptr<Merged>& merged : merged_) {
        count(merged->list);
    }
    groups_ = std::move(groups);
}

std::u16string TidyDialog::GroupLabel(const Group& group) {
    return (group.name.empty() ? std::u16string(kTidyNoGroup)
                               : platform::Utf16FromUtf8(group.name)) +
           u" (" + NumberText(group.channels) + u")";
}

std::vector<std::u16string> TidyDialog::Files() const {
    std::vector<std::u16string> files;
    for (const std::unique_ptr<Merged>& merged : merged_) {
        files.push_back(PathText(merged->path));
    }
    return files;
}

// Read as Open reads a file into the source pane: the same decoding, the
// same guess of GB18030, the same limit.
bool TidyDialog::AddFiles() {
    const std::optional<platform::Path> path = window_.ChooseSourceFile();
    if (!path) {
        return false;
    }
    const std::string codePage(platform::SystemCodePage());
    const std::size_t capacity = window_.SourceCapacity();
    // Filled apart from merged_, so a read that does not finish leaves the files and groups as
    // they were.
    auto merged = std::make_unique<Merged>();
    merged->path = *path;
    if (!window_.RunLongTask(u"正在打开…", [&](const platform::CancelToken& cancel) {
            std::string text;
            platform::LoadPaneUtf8(
                *path, codePage, capacity, &cancel,
                [&text](std::string_view piece) { text.append(piece); }, true);
            merged->list = playlist::ReadListText(text, [&cancel] { cancel.ThrowIfCancelled(); });
        })) {
        return false;
    }
    merged_.push_back(std::move(merged));
    CountGroups();
    return true;
}

void TidyDialog::RemoveFile(std::size_t index) {
    // The index is a position in Files(); one out of range changes nothing.
    if (index < merged_.size()) {
        merged_.erase(merged_.begin() + static_cast<std::ptrdiff_t>(index));
        CountGroups();
    }
}

// Stops at the first bad rule. The choices gather in a local that replaces operations_ only at the
// end, so a refused attempt leaves the earlier operations in place.
bool TidyDialog::Accept() {
    playlist::Operations operations;
    for (const std::string& rule : RulesOf(renameRules)) {
        std::optional<std::pair<std::string, std::string>> parts = playlist::SplitRenameRule(rule);
        if (!parts) {
            window_.ShowMessage(u"重命名规则" + Quoted(rule) +
                                u"缺少“=”：每条规则写作“正则表达式=替换文本”。");
            return false;
        }
        try {
            operations.renames.push_back(
                {platform::Pattern(parts->first, ignoreCase), std::move(parts->second)});
        } catch (const platform::PatternError& e) {
            std::u16string text = u"重命名规则" + Quoted(rule) + u"中的正则表达式";
            // The position counts from 0 and the message from 1, so 0 is shown as 1.
            if (e.Position()) {
                text.append(u"在第 ").append(NumberText(*e.Position() + 1)).append(u" 个字符处");
            }
            window_.ShowMessage(text + u"有误：" + platform::Utf16FromUtf8(e.what()));
            return false;
        }
    }
    operations.nameFromTvgName = nameFromTvgName;
    for (const Group& group : groups_) {
        if (!group.keep) {
            // An empty name here leaves out the channels of no group.
            operations.leftOutGroups.push_back(group.name);
        }
    }
    // The cast relies on the items standing in the enum's order. With four items, an index of -1
    // becomes 0 and 4 becomes 3.
    operations.dedupe = static_cast<playlist::Dedupe>(
        std::clamp(dedupe, 0, static_cast<int>(std::size(kTidyDedupeItems)) - 1));
    operations.sort = static_cast<playlist::SortBy>(
        std::clamp(sort, 0, static_cast<int>(std::size(kTidySortItems)) - 1));
    operations.groupsByName = groupsByName;
    operations_ = std::move(operations);
    return true;
}

// The panes change only once the work has run to its end: a cancel leaves
// both as they were. The result is an edit of the result pane, so the user
// can take it back.
void Tidy(Window& window) {
    const std::string_view source = window.SourceUtf8();
    std::optional<playlist::M3uList> list;
    if (!window.RunLongTask(u"正在读取…", [&](const platform::CancelToken& cancel) {
            list = playlist::ReadListText(source, [&cancel] { cancel.ThrowIfCancelled(); });
        })) {
        return;
    }
    // list is dereferenced unchecked: this relies on RunLongTask() giving true only when the work
    // has run to its end.
    TidyDialog dialog(window, std::move(*list));
    if (!window.AskTidy(dialog)) {
        return;
    }
    const playlist::TTargetFormat target = window.Target();
    const std::size_t capacity = window.ResultCapacity();
    playlist::WorkbenchCounts counts;
    std::string result;
    if (!window.RunLongTask(u"正在整理…", [&](const platform::CancelToken& cancel) {
            playlist::M3uList tidied = std::move(dialog.source_);
            // Files follow the source in the order they were added. Only their lists are moved
            // out; the entries stay, so merged_.size() still counts them for the report.
            for (const std::unique_ptr<TidyDialog::Merged>& merged : dialog.merged_) {
                tidied.Merge(std::move(merged->list));
            }
            // Merge() and Apply() are given no cancel check, so a cancel during either is noticed
            // only at the calls after them.
            cancel.ThrowIfCancelled();
            counts = playlist::Apply(dialog.operations_, tidied);
            cancel.ThrowIfCancelled();
            const std::string m3u = playlist::M3uText(tidied);
            // The text now holds all that the conversion needs, so the list is dropped before the
            // result is built up beside it.
            tidied = playlist::M3uList();
            playlist::Utf8ResultText text(capacity);
            playlist::CheckedSink checked(text, [&cancel] { cancel.ThrowIfCancelled(); });
            playlist::ConvertText(m3u, target, checked, playlist::rdExtended);
            result = std::move(text.Text());
        })) {
        return;
    }
    window.ReplaceResultText(result);
    window.ShowMessage(TidyReport(dialog.merged_.size(), counts));
}

std::u16string TidyReport(std::size_t files, const playlist::WorkbenchCounts& counts) {
    std::u16string text = u"整理列表：";
    if (files > 0) {
        // `files` leaves out the source, hence the one more: 2 added files are reported as 3
        // lists. With none, the clause is left out.
        text.append(u"合并了 ").append(NumberText(files + 1)).append(u" 个列表，");
    }
    text.append(u"读入 ").append(NumberText(counts.in)).append(u" 个频道");
    // A count of zero adds no words, so the notice names only what was done.
    const auto part = [&text](std::size_t count, std::u16string_view what) {
        if (count > 0) {
            text.append(u"，").append(what).append(u" ").append(NumberText(count)).append(u" 个");
        }
    };
    part(counts.renamed, u"重命名");
    part(counts.filteredOut, u"滤掉");
    part(counts.duplicates, u"去除重复");
    text.append(u"，得到 ").append(NumberText(counts.out)).append(u" 个频道。");
    constexpr std::size_t kNamesShown = 5;
    // Names up to the limit get a line each and the rest one closing line: 8 names give 5 lines
    // and a remainder of 3.
    for (std::size_t i = 0; i < counts.otherNames.size() && i < kNamesShown; ++i) {
        const auto& [kept, dropped] = counts.otherNames[i];
        text.append(u"\n")
            .append(Quoted(dropped))
            .append(u"与")
            .append(Quoted(kept))
            .append(u"的地址相同，保留了")
            .append(Quoted(kept))
            .append(u"。");
    }
    if (counts.otherNames.size() > kNamesShown) {
        text.append(u"\n另有 ")
            .append(NumberText(counts.otherNames.size() - kNamesShown))
            .append(u" 个名称与其他频道的地址相同。");
    }
    return text;
}

}  // namespace commands
