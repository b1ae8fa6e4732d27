#include "ui/commands/Commands.h"
#include "ui/commands/Drops.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "support/ScopedLocale.h"
#include "support/TempDir.h"

namespace {

// What a save asks of a window: the result pane's text, the long task, and
// the question, answered as told.
class StandInWindow : public commands::Window {
  public:
    explicit StandInWindow(std::string result) : result_(std::move(result)) {}

    bool answer = false;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> notices;
    std::string source;

    std::string_view SourceUtf8() override { return {}; }
    std::string_view ResultUtf8() override { return result_; }
    std::size_t SourceCapacity() override { return std::size_t{1} << 20; }
    std::size_t ResultCapacity() override { return 0; }
    std::unique_ptr<commands::NewText> NewSourceText(std::size_t) override {
        return std::make_unique<Text>();
    }
    std::unique_ptr<commands::NewText> NewResultText(std::size_t) override { return nullptr; }
    void SetSourceText(std::unique_ptr<commands::NewText> text) override {
        source = static_cast<Text&>(*text).utf8;
    }
    void SetResultText(std::unique_ptr<commands::NewText>) override {}
    void ClearResult() override {}
    playlist::TTargetFormat Target() override { return playlist::tfTxt; }
    bool ExtendedReading() override { return false; }
    void ShowMessage(std::u16string_view text) override { notices.emplace_back(text); }
    bool AskYesNo(std::u16string_view text) override {
        questions.emplace_back(text);
        return answer;
    }
    bool RunLongTask(std::u16string_view, const commands::LongWork& work) override {
        const platform::CancelToken cancel;
        work(cancel);
        return true;
    }
    std::optional<platform::Path> ChooseSourceFile() override { return std::nullopt; }
    std::optional<platform::Path> ChooseResultFile(std::u16string_view) override {
        return std::nullopt;
    }

  private:
    struct Text : commands::NewText {
        void Append(std::string_view piece) override { utf8 += piece; }
        std::string utf8;
    };

    std::string result_;
};

// A save in a character set that cannot hold every name says how many
// characters it replaced, and saves as UTF-8 only when told to.
TEST(SaveFile, OffersUtf8WhenTheCharacterSetCannotHoldTheText) {
    const ScopedLocale locale("en_US", "ISO-8859-1");
    if (!locale.SkipReason().empty()) {
        GTEST_SKIP() << locale.SkipReason();
    }
    const TempDir dir;
    const std::filesystem::path path = dir / "out.dpl";
    const std::string lossy = "1*title*频道\r\n2*title*Café 列表\r\n";
    const std::u16string question =
        u"已保存，但 ISO-8859-1 无法表示其中 2 行里的 4 个字符，它们已被替换为替代字符。以 UTF-8 "
        u"保存可以保留这些字符。\n\n改为以 UTF-8 保存吗？";

    StandInWindow declined(lossy);
    commands::SaveFile(declined, path);
    EXPECT_EQ(declined.questions, std::vector<std::u16string>{question});
    EXPECT_TRUE(declined.notices.empty());
    EXPECT_EQ(ReadAll(path), "1*title*\x1A\x1A\r\n2*title*Caf\xE9 \x1A\x1A\r\n");

    StandInWindow accepted(lossy);
    accepted.answer = true;
    commands::SaveFile(accepted, path);
    EXPECT_EQ(accepted.questions.size(), 1u);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF" + lossy);

    StandInWindow held("2*title*Café\r\n");
    commands::SaveFile(held, path);
    EXPECT_TRUE(held.questions.empty());
    EXPECT_EQ(ReadAll(path), "2*title*Caf\xE9\r\n");
}

// A backup a killed save left is named when its file is saved, and kept;
// opening the file offers it back.
TEST(LeftBackups, AreKeptOnSaveAndOfferedBackOnOpen) {
    const TempDir dir;
    const std::filesystem::path path = dir / "list.dpl";
    const std::filesystem::path backup = dir / "list.dpl.plc-backup";
    std::ofstream(path, std::ios::binary) << "DAUMPLAYLIST\r\n1*file*http://half";
    std::ofstream(backup, std::ios::binary) << "DAUMPLAYLIST\r\n1*file*http://old\r\n";
    std::u16string left(u"“");
    left.append(path.u16string())
        .append(u"”上次的保存没有完成，它之前的内容保存在“")
        .append(backup.u16string())
        .append(u"”中。");

    StandInWindow saving("DAUMPLAYLIST\r\n");
    commands::SaveFile(saving, path);
    EXPECT_EQ(saving.notices, std::vector<std::u16string>{left + u"这份备份会保留。"});
    EXPECT_EQ(ReadAll(backup), "DAUMPLAYLIST\r\n1*file*http://old\r\n");

    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "put back" : "kept");
        StandInWindow opening("");
        opening.answer = restore;
        commands::OpenFile(opening, path);
        EXPECT_EQ(opening.questions, std::vector<std::u16string>{left + u"\n\n要用这份备份恢复“" +
                                                                 path.u16string() + u"”吗？"});
        EXPECT_EQ(opening.source,
                  restore ? "DAUMPLAYLIST\r\n1*file*http://old\r\n" : "DAUMPLAYLIST\r\n");
        EXPECT_EQ(std::filesystem::exists(backup), !restore);
    }
}

// In a UTF-8 locale, an unmarked list that is not UTF-8 but is GBK opens as
// GB18030, and a notice says so; a UTF-8 one opens as before.
TEST(OpenFile, ReadsGbkListsThatAreNotUtf8AndSaysSo) {
    const ScopedLocale locale("en_US", "UTF-8");
    if (!locale.SkipReason().empty()) {
        GTEST_SKIP() << locale.SkipReason();
    }
    const TempDir dir;
    const std::filesystem::path path = dir / "list.m3u";
    const std::string utf8List = "#EXTM3U\r\n#EXTINF:-1,湖南卫视\r\n";
    const std::string gbkList = "#EXTM3U\n#EXTINF:-1,\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3\n";
    std::u16string notice(u"“");
    notice.append(path.u16string()).append(u"”不是 UTF-8 文本，已按 GB18030 读取。");
    const struct {
        const char* what;
        std::string file;
        std::vector<std::u16string> notices;
    } cases[] = {{"GBK", gbkList, {notice}}, {"UTF-8", utf8List, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.file;
        StandInWindow window("");
        commands::OpenFile(window, path);
        EXPECT_EQ(window.source, utf8List);
        EXPECT_EQ(window.notices, c.notices);
    }
}

// The window's side of a long command that runs `meanwhile` once, on the
// window's thread, while the command waits for its work.
class WaitingHost : public commands::LongTaskHost {
  public:
    std::function<void()> meanwhile;

    void Deliver() override {
        const std::lock_guard lock(mutex_);
        delivered_ = true;
        woken_.notify_all();
    }
    bool Wait(std::optional<std::chrono::milliseconds> timeout, bool) override {
        if (meanwhile) {
            std::exchange(meanwhile, nullptr)();
        }
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, timeout.value_or(std::chrono::seconds(10)),
                        [this] { return delivered_; });
        return true;
    }
    void ShowIndicator(std::u16string_view, std::function<void()>) override {}
    void HideIndicator() override {}
    void EnableCancel(bool) override {}

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool delivered_ = false;
};

// A drop opens at once; one that comes while a long command waits opens when
// the command is over, and a later drop takes its place.
TEST(Drops, WaitForALongCommandAndTheLatestOpens) {
    const TempDir dir;
    const std::filesystem::path first = dir / "first.dpl";
    const std::filesystem::path second = dir / "second.dpl";
    WriteAll(first, "DAUMPLAYLIST\r\n1*file*http://first\r\n");
    WriteAll(second, "DAUMPLAYLIST\r\n1*file*http://second\r\n");
    commands::Drops drops;

    StandInWindow window("");
    EXPECT_FALSE(drops.Drop(window, first));
    EXPECT_EQ(window.source, ReadAll(first));
    EXPECT_FALSE(drops.Retry(window));

    window.source.clear();
    WaitingHost host;
    host.meanwhile = [&] {
        EXPECT_TRUE(drops.Drop(window, first));
        EXPECT_FALSE(drops.Drop(window, second)) << "the retry already asked for goes on";
        EXPECT_TRUE(drops.Retry(window));
        EXPECT_EQ(window.source, "");
    };
    commands::RunLongTask(host, u"busy", [](const platform::CancelToken&) {});
    EXPECT_EQ(window.source, "");
    EXPECT_FALSE(drops.Retry(window));
    EXPECT_EQ(window.source, ReadAll(second));
    window.source.clear();
    EXPECT_FALSE(drops.Retry(window));
    EXPECT_EQ(window.source, "");
}

}  // namespace
