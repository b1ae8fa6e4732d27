#include "ui/commands/Commands.h"
#include "ui/commands/Drops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "StandInWindow.h"
#include "support/FileBytes.h"
#include "support/ScopedLocale.h"
#include "support/TempDir.h"

namespace {

// A list as found on the web: the exact reading reads none of its entries.
const std::string kAttributeList =
    "#EXTM3U x-tvg-url=\"g\"\r\n"
    "#EXTINF:-1 tvg-id=\"1\" group-title=\"央视\",CCTV-1\r\nhttp://a/1\r\n"
    "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n";

// An exact convert that wrote no channel, of a source the extended reading
// reads channels from, says so after the result (unchanged) and any notice;
// silent when a channel was converted or the extended reading has none.
TEST(Convert, TellsOfTheExtendedReadingWhenTheExactOneConvertedNoChannel) {
    const auto hint = [](std::u16string_view channels) {
        return u"精确读取没有转换出频道；扩展读取可以读出 " + std::u16string(channels) +
               u" 个频道：在源列表的右键菜单中勾选“扩展读取（M3U 属性、TXT 源）”后再转换。";
    };
    const std::string txtList = "央视,#genre#\r\nCCTV-1,http://a/1\r\n";
    const struct {
        const char* what;
        std::string source;
        playlist::TTargetFormat target;
        bool extended;
        std::string result;
        std::vector<std::u16string> notices;
    } cases[] = {
        {"attributes", kAttributeList, playlist::tfDpl, false, "DAUMPLAYLIST\r\n", {hint(u"2")}},
        {"a TXT list", txtList, playlist::tfM3u, false, "", {hint(u"1")}},
        {"exact entries",
         "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n",
         playlist::tfTxt,
         false,
         "A,http://a/1\r\n",
         {}},
        {"one exact entry among attributes",
         kAttributeList + "#EXTINF:-1,A\r\nhttp://a/3\r\n",
         playlist::tfTxt,
         false,
         "A,http://a/3\r\n",
         {}},
        {"extended reading on",
         txtList,
         playlist::tfM3u,
         true,
         "#EXTM3U\r\n#EXTINF:-1 group-title=\"央视\",CCTV-1\r\nhttp://a/1\r\n",
         {}},
        // Nothing needed converting, and the notice says so.
        {"own format",
         kAttributeList,
         playlist::tfM3u,
         false,
         "",
         {std::u16string(playlist::kNoConversionNotice)}},
        {"no list to either reading", "not a list\r\n", playlist::tfM3u, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInWindow window("old result");
        window.source = c.source;
        window.target = c.target;
        window.extended = c.extended;
        commands::Convert(window);
        EXPECT_EQ(window.ResultUtf8(), c.result);
        EXPECT_EQ(window.notices, c.notices);
        EXPECT_EQ(window.resultWhileNoticed, std::vector<std::string>(c.notices.size(), c.result));
    }

    StandInWindow empty("old result");
    EXPECT_THROW(commands::Convert(empty), playlist::EStringListError);
    EXPECT_TRUE(empty.notices.empty());
}

// The count is part of the convert's long task: a cancel it takes (the exact
// reading wrote no line, so took none) leaves the panes as they were.
TEST(Convert, ACancelWhileCountingForTheHintLeavesThePanes) {
    StandInWindow window("old result");
    window.source = kAttributeList;
    window.cancelled = true;
    commands::Convert(window);
    EXPECT_EQ(window.ResultUtf8(), "old result");
    EXPECT_TRUE(window.notices.empty());
}

// A result that asks for its size hears it, before it is written, as the
// bytes the conversion then writes; a conversion that fails tells none.
TEST(Convert, ToldTheResultItsSizeBeforeWritingIt) {
    const std::string longName(20000, 'n');
    const struct {
        const char* what;
        std::string source;
        playlist::TTargetFormat target;
        bool extended;
    } cases[] = {
        {"M3U to DPL", "#EXTM3U\r\n#EXTINF:-1,央视\r\nhttp://a/1\r\n", playlist::tfDpl, false},
        {"DPL to M3U", "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*A\r\n", playlist::tfM3u,
         false},
        {"a line longer than a batch", "#EXTM3U\r\n#EXTINF:-1," + longName + "\r\nhttp://a\r\n",
         playlist::tfTxt, false},
        {"extended reading", "央视,#genre#\r\nCCTV-1,http://a/1\r\n", playlist::tfM3u, true},
        {"own format, nothing written", kAttributeList, playlist::tfM3u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInWindow window("old result");
        window.resultWantsSize = true;
        window.source = c.source;
        window.target = c.target;
        window.extended = c.extended;
        commands::Convert(window);
        EXPECT_EQ(window.expectedResultSize, window.ResultUtf8().size());
    }

    StandInWindow failing("old result");
    failing.resultWantsSize = true;
    EXPECT_THROW(commands::Convert(failing), playlist::EStringListError);
    EXPECT_EQ(failing.expectedResultSize, std::nullopt);
}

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
    void SetIndicatorLabel(std::u16string_view) override {}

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
    // The work waits for the drops: a work that ended at once would never
    // let the window wait.
    std::atomic<bool> dropped{false};
    host.meanwhile = [&] {
        EXPECT_TRUE(drops.Drop(window, first));
        EXPECT_FALSE(drops.Drop(window, second)) << "the retry already asked for goes on";
        EXPECT_TRUE(drops.Retry(window));
        EXPECT_EQ(window.source, "");
        dropped = true;
    };
    commands::RunLongTask(host, u"busy", [&dropped](const platform::CancelToken&) {
        while (!dropped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(window.source, "");
    EXPECT_FALSE(drops.Retry(window));
    EXPECT_EQ(window.source, ReadAll(second));
    window.source.clear();
    EXPECT_FALSE(drops.Retry(window));
    EXPECT_EQ(window.source, "");
}

}  // namespace
