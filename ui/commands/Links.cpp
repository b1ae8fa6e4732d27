/*
 * Checks the addresses of the list in the result pane and puts the marked list back in its place.
 * CheckLinks reads the pane on the window's thread, then has a long task read the list, check its
 * links, mark them and convert the list to the pane's form. The task hands its outcome over in
 * local variables, which are used only once it has succeeded; LinkCheckReport turns the counts
 * into the closing message.
 */
#include "ui/commands/Links.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/LinkCheck.h"
#include "playlist/ConvertText.h"
#include "playlist/LineConverter.h"
#include "playlist/Workbench.h"
#include "ui/commands/Commands.h"
#include "ui/commands/NumberText.h"

namespace commands {
namespace {

// In the order of platform::LinkStatus.
constexpr std::u16string_view kStatusCaptions[] = {u"可以播放",
                                                   u"较慢",
                                                   u"地区限制（403/451）",
                                                   u"失效",
                                                   u"超时",
                                                   u"未检查（非 HTTP 地址）",
                                                   u"未检查到（已取消）"};
// Catches a missing or surplus caption, but not one in the wrong place: the report indexes this
// table by status.
static_assert(std::size(kStatusCaptions) == platform::kLinkStatuses);

// The form the result pane holds, by its first line.
playlist::TTargetFormat FormOf(std::string_view text) {
    // Without a line break find_first_of gives npos, and substr then takes the whole text. Any
    // kind other than M3U and DPL counts as the text form.
    switch (playlist::SourceKindOf(text.substr(0, text.find_first_of("\r\n")))) {
        case playlist::skM3u:
            return playlist::tfM3u;
        case playlist::skDpl:
            return playlist::tfDpl;
        default:
            return playlist::tfTxt;
    }
}

}  // namespace

// A Cancel ends the check, not the command: what was checked is marked all
// the same, as the command line writes it after Ctrl-C.
void CheckLinks(Window& window) {
    // What the work needs from the window is fetched before it starts, as it runs on another
    // thread. The text is only a view, so the pane must not change until the work has ended.
    const std::string_view text = window.ResultUtf8();
    const playlist::TTargetFormat form = FormOf(text);
    const std::size_t capacity = window.ResultCapacity();
    LongTaskProgress progress;
    playlist::LinkCounts counts;
    std::string result;
    if (!window.RunLongTask(
            u"正在检查链接…",
            [&](const platform::CancelToken& cancel) {
                // A cancel this early throws out of the work, so the command returns below with
                // the pane untouched.
                playlist::M3uList list =
                    playlist::ReadListText(text, [&cancel] { cancel.ThrowIfCancelled(); });
                const playlist::LinkMarking marking{false, form == playlist::tfTxt, {}};
                const std::vector<std::string> addresses =
                    playlist::LinkAddresses(list, marking.preferWorking);
                // Set before the first check reports, so the indicator can show a count against
                // the full number.
                progress.total = addresses.size();
                const std::vector<platform::LinkVerdict> verdicts = platform::CheckLinks(
                    addresses, platform::LinkCheckOptions{}, cancel,
                    [&progress](std::size_t checked, std::size_t) { progress.done = checked; });
                counts = playlist::MarkLinks(list, verdicts, marking);
                // The list is written as M3U whatever the pane holds, and the conversion then
                // brings it into the pane's own form.
                const std::string m3u = playlist::M3uText(list);
                playlist::Utf8ResultText marked(capacity);
                playlist::ConvertText(m3u, form, marked, playlist::rdExtended);
                result = std::move(marked.Text());
            },
            &progress)) {
        return;
    }
    window.ReplaceResultText(result);
    window.ShowMessage(LinkCheckReport(counts, form));
}

std::u16string LinkCheckReport(const playlist::LinkCounts& counts, playlist::TTargetFormat form) {
    std::u16string text = u"检查链接：";
    bool first = true;
    // Statuses without channels are left out: 12 playable and 3 dead give "检查链接：可以播放 12 个，失效 3
    // 个。". If `first` is still true afterwards, all counts were zero, and the sentence about marks
    // is left out as well.
    for (std::size_t s = 0; s < platform::kLinkStatuses; ++s) {
        if (counts.channels[s] > 0) {
            text.append(first ? u"" : u"，")
                .append(kStatusCaptions[s])
                .append(u" ")
                .append(NumberText(counts.channels[s]))
                .append(u" 个");
            first = false;
        }
    }
    text.append(first ? u"没有频道。" : u"。");
    if (!first) {
        text.append(form == playlist::tfM3u ? u"\n每个频道都标上了 check-status 和 check-ms。"
                    : form == playlist::tfTxt
                        ? u"\n没有确认能播放的频道已按检查结果分组，放在最后。"
                        : u"\nDPL 列表无法记下检查结果，列表没有改动。");
    }
    return text;
}

}  // namespace commands
