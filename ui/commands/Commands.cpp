#include "ui/commands/Commands.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/Gb18030Guess.h"
#include "platform/PaneFile.h"
#include "platform/PaneText.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertText.h"
#include "playlist/DroppedKinds.h"
#include "ui/commands/NumberText.h"

namespace commands {
namespace {

// About how many bytes a conversion's result takes, going by the formats'
// shapes: a DPL entry takes more than an M3U one, a TXT line less.
std::size_t ResultSizeHint(std::size_t sourceBytes, playlist::TTargetFormat target) {
    return target == playlist::tfDpl ? sourceBytes + sourceBytes / 3 : sourceBytes;
}

// Result lines nobody keeps: the extended reading is run only for its count.
class DiscardedLines final : public playlist::ResultSink<char> {
  public:
    void Take(const playlist::ResultLines<char>&) override {}
    // Not even a long line is put together.
    void TakeLong(std::span<const std::string_view>) override {}
};

// Only counts the bytes of the result lines, line ends included.
class CountedBytes final : public playlist::ResultSink<char> {
  public:
    CountedBytes() : ResultSink(text::CrLf<char>()) {}
    void Take(const playlist::ResultLines<char>& lines) override { bytes += lines.Text().size(); }
    void TakeLong(std::span<const std::string_view> pieces) override {
        for (const std::string_view piece : pieces) {
            bytes += piece.size();
        }
        bytes += LineEnd().size();
    }

    std::size_t bytes = 0;
};

// How many bytes the conversion will write, or nothing when it fails: the
// conversion itself then says why. Stops at a cancel.
std::optional<std::size_t> ResultBytes(std::string_view source, playlist::TTargetFormat target,
                                       playlist::TReading reading,
                                       const platform::CancelToken& cancel) {
    CountedBytes counted;
    playlist::CheckedSink cancellable(counted, [&cancel] { cancel.ThrowIfCancelled(); });
    try {
        playlist::ConvertText(source, target, cancellable, reading);
    } catch (const platform::CancelledError&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
    return counted.bytes;
}

// How many channels the extended reading would write from `source`; stops
// at a cancel like the conversion it belongs to.
std::size_t ExtendedChannels(std::string_view source, playlist::TTargetFormat target,
                             const platform::CancelToken& cancel) {
    DiscardedLines discarded;
    playlist::CheckedSink counted(discarded, [&cancel] { cancel.ThrowIfCancelled(); });
    playlist::ReadReport report;
    playlist::ConvertText(source, target, counted, playlist::rdExtended, &report);
    // Its backups, entries of their own, are not channels more.
    return report.channels;
}

// Most lists found on the web carry attributes the exact reading passes
// over, so its empty result says nothing of why; the user hears of the
// opt-in that reads them.
std::u16string ExtendedReadingHint(std::size_t channels) {
    std::u16string text = u"精确读取没有转换出频道；扩展读取可以读出 ";
    text.append(NumberText(channels))
        .append(u" 个频道：在源列表的右键菜单中勾选“")
        .append(kExtendedReadingCaption)
        .append(u"”后再转换。");
    return text;
}

// Runs `action` when the scope is left, on every path.
template <typename Action>
class OnExit {
  public:
    explicit OnExit(Action action) : action_(std::move(action)) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { action_(); }

  private:
    Action action_;
};

std::u16string Quoted(const platform::Path& path) {
    std::u16string text(u"“");
    return text.append(PathText(path)).append(u"”");
}

// Backups killed saves of the file left: opening offers each back, saving
// says it is kept. Nothing is removed unasked.
void TellLeftBackups(Window& window, const platform::Path& path, bool offerBack) {
    for (const platform::Path& backup : platform::LeftBackups(path)) {
        std::u16string text =
            Quoted(path) + u"上次的保存没有完成，它之前的内容保存在" + Quoted(backup) + u"中。";
        if (!offerBack) {
            window.ShowMessage(text + u"这份备份会保留。");
            continue;
        }
        if (window.AskYesNo(text + u"\n\n要用这份备份恢复" + Quoted(path) + u"吗？")) {
            window.RunLongTask(u"正在恢复…", [&](const platform::CancelToken&) {
                platform::RestoreBackup(backup, path);
            });
            return;
        }
    }
}

}  // namespace

std::u16string PathText(const platform::Path& path) {
    return platform::TextFromFileBytes(platform::DisplayPath(path), "UTF-8");
}

// The source is read where the pane keeps it, and the result is made straight
// into the result pane's next text: no full-size copies of a large list in
// between. The panes change only once the conversion has run to its end or
// failed, so a cancelled one leaves them as they were.
void Convert(Window& window) {
    const bool extended = window.ExtendedReading();
    const playlist::TTargetFormat target = window.Target();
    const std::string_view source = window.SourceUtf8();
    playlist::ReadReport report;
    std::size_t extendedChannels = 0;
    {
        std::unique_ptr<NewText> resultText =
            window.NewResultText(ResultSizeHint(source.size(), target));
        playlist::Utf8ResultText result(
            window.ResultCapacity(),
            [&resultText](std::string_view piece) { resultText->Append(piece); });
        bool notice = false;
        std::exception_ptr failure;
        const playlist::TReading reading = extended ? playlist::rdExtended : playlist::rdExact;
        const bool ran = window.RunLongTask(u"正在转换…", [&](const platform::CancelToken& cancel) {
            if (resultText->WantsSize()) {
                if (const std::optional<std::size_t> bytes =
                        ResultBytes(source, target, reading, cancel)) {
                    resultText->ExpectSize(*bytes);
                }
            }
            playlist::CheckedSink cancellableResult(result,
                                                    [&cancel] { cancel.ThrowIfCancelled(); });
            try {
                notice = playlist::ConvertText(source, target, cancellableResult, reading, &report);
            } catch (const platform::CancelledError&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            // What was converted before a failure is shown too.
            result.Flush();
            resultText->Finish();
            // Only a silently empty result costs a second reading, and a large
            // source takes it here, away from the window. After the notice the
            // list is already in the target's format: the extended reading
            // would only give it back.
            if (!extended && !failure && !notice && report.entries == 0) {
                extendedChannels = ExtendedChannels(source, target, cancel);
            }
        });
        if (!ran) {
            return;
        }
        window.ClearResult();
        // The result pane shows what was converted on every path, failure
        // included, and only after the notice: it is empty while that shows.
        const OnExit fillResult([&] { window.SetResultText(std::move(resultText)); });
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (notice) {
            window.ShowMessage(playlist::kNoConversionNotice);
        }
    }
    if (extended &&
        (report.ChannelsLeftOut() > 0 || report.backupAddresses > 0 || report.DroppedTotal() > 0)) {
        window.ShowMessage(ExtendedReadingReport(report));
    }
    if (extendedChannels > 0) {
        window.ShowMessage(ExtendedReadingHint(extendedChannels));
    }
}

void Open(Window& window) {
    if (const std::optional<platform::Path> path = window.ChooseSourceFile()) {
        OpenFile(window, *path);
    }
}

void OpenFile(Window& window, const platform::Path& path) {
    TellLeftBackups(window, path, true);
    const std::string codePage(platform::SystemCodePage());
    const std::size_t capacity = window.SourceCapacity();
    std::unique_ptr<NewText> text =
        window.NewSourceText(static_cast<std::size_t>(platform::PaneFileSizeHint(path)));
    bool gb18030 = false;
    if (!window.RunLongTask(u"正在打开…", [&](const platform::CancelToken& cancel) {
            gb18030 = platform::LoadPaneUtf8(
                path, codePage, capacity, &cancel,
                [&text](std::string_view piece) { text->Append(piece); }, true);
            text->Finish();
        })) {
        return;
    }
    window.SetSourceText(std::move(text));
    // Only a file that UTF-8 would have garbled is read so, and the user hears of it.
    if (gb18030) {
        const std::string& page = platform::Gb18030CodePage();
        window.ShowMessage(Quoted(path) + u"不是 UTF-8 文本，已按 " +
                           std::u16string(page.begin(), page.end()) + u" 读取。");
    }
}

void Save(Window& window) {
    if (const std::optional<platform::Path> path = window.ChooseResultFile(kSaveFilter)) {
        SaveFile(window, *path);
    }
}

// Saved in the locale's character set as always; in UTF-8, which keeps every
// character, only when the user asks after hearing what was lost.
void SaveFile(Window& window, const platform::Path& path) {
    TellLeftBackups(window, path, false);
    const std::string codePage(platform::SystemCodePage());
    const std::string_view text = window.ResultUtf8();
    platform::Substitutes lost;
    if (!window.RunLongTask(u"正在保存…", [&](const platform::CancelToken& cancel) {
            lost = platform::SavePaneUtf8(path, text, codePage, &cancel);
        })) {
        return;
    }
    if (lost.characters != 0 && window.AskYesNo(SubstitutesQuestion(lost, codePage))) {
        window.RunLongTask(u"正在保存…", [&](const platform::CancelToken& cancel) {
            platform::SavePaneUtf8(path, text, "UTF-8", &cancel);
        });
    }
}

std::u16string SubstitutesQuestion(const platform::Substitutes& lost, std::string_view codePage) {
    std::u16string text = u"已保存，但 ";
    text.append(codePage.begin(), codePage.end());
    text.append(u" 无法表示其中 ")
        .append(NumberText(lost.lines))
        .append(u" 行里的 ")
        .append(NumberText(lost.characters))
        .append(
            u" 个字符，它们已被替换为替代字符。以 UTF-8 保存可以保留这些字符。\n\n改为以 UTF-8 "
            u"保存吗？");
    return text;
}

std::u16string ExtendedReadingReport(const playlist::ReadReport& report) {
    std::u16string text = u"扩展读取：转换了 ";
    text.append(NumberText(report.entries)).append(u" 个频道");
    if (report.ChannelsLeftOut() > 0) {
        text.append(u"，跳过了 ")
            .append(NumberText(report.ChannelsLeftOut()))
            .append(u" 个频道（第 ");
        for (std::size_t i = 0; i < report.leftOutLines.size(); ++i) {
            text.append(i == 0 ? u"" : u"、").append(NumberText(report.leftOutLines[i]));
        }
        const bool more = report.ChannelsLeftOut() > report.leftOutLines.size();
        text.append(u" 行").append(more ? u"等" : u"").append(u"）");
    }
    text.append(u"。");
    const auto line = [&text](std::size_t count, std::u16string_view reason) {
        if (count > 0) {
            text.append(u"\n").append(reason).append(u"：").append(NumberText(count));
        }
    };
    line(report.entriesWithoutAddress, u"没有地址的条目");
    line(report.unreadableLines, u"无法识别的行");
    line(report.backupAddresses, u"备用地址（已写为单独的条目）");
    for (const playlist::DroppedKind& kind : playlist::kDroppedKinds) {
        if (const playlist::KindCount& count = report[kind.kind]; count.count > 0) {
            line(count.count, kind.caption);
            text.append(u"（第 ").append(NumberText(count.firstLine)).append(u" 行起）");
        }
    }
    return text;
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    return text;
}

}  // namespace commands
