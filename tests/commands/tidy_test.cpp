#include "ui/commands/Tidy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandInWindow.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using Group = commands::TidyDialog::Group;

const std::string kSource =
    "#EXTM3U x-tvg-url=\"http://epg/a\"\r\n"
    "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n"
    "#EXTINF:-1 group-title=\"卫视\",湖南卫视\r\nhttp://a/hn\r\n"
    "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n"
    "#EXTINF:-1 group-title=\"购物\",购物台\r\nhttp://a/shop\r\n";

// A TXT list to merge: a group line, then its channels; one is the source's
// CCTV-2 under another name.
const std::string kMerged =
    "央视,#genre#\r\nCCTV2 综合,http://a/2\r\nCCTV-1,http://b/1\r\n"
    "卫视,#genre#\r\n东方卫视,http://b/df\r\n";

std::vector<std::pair<std::string, std::size_t>> Rows(commands::TidyDialog& dialog) {
    std::vector<std::pair<std::string, std::size_t>> rows;
    for (const Group& group : dialog.Groups()) {
        rows.emplace_back(group.name, group.channels);
    }
    return rows;
}

Group* Named(commands::TidyDialog& dialog, const std::string& name) {
    for (Group& group : dialog.Groups()) {
        if (group.name == name) {
            return &group;
        }
    }
    return nullptr;
}

// The whole way: a file merged after the source, a group left out, names
// renamed, duplicate addresses dropped, sorted by group then by name with
// numbers as numbers (and Chinese by its collation), written as M3U into the result pane as an edit
// the user can undo, and what was done told afterwards.
TEST(Tidy, MergesFiltersRenamesDeduplicatesAndSortsIntoTheResultPane) {
    const TempDir dir;
    WriteAll(dir.path() / "more.txt", kMerged);
    StandInWindow window("old result");
    window.source = kSource;
    window.target = playlist::tfM3u;
    window.sourceFiles = {platform::Path(dir / "more.txt")};
    window.tidy = [](commands::TidyDialog& dialog) {
        EXPECT_EQ(Rows(dialog), (std::vector<std::pair<std::string, std::size_t>>{
                                    {"央视", 2}, {"卫视", 1}, {"购物", 1}}));
        EXPECT_TRUE(dialog.AddFiles());
        EXPECT_EQ(Rows(dialog), (std::vector<std::pair<std::string, std::size_t>>{
                                    {"央视", 4}, {"卫视", 2}, {"购物", 1}}));
        EXPECT_EQ(dialog.Files().size(), 1u);
        EXPECT_EQ(commands::TidyDialog::GroupLabel(dialog.Groups()[0]), u"央视 (4)");
        Named(dialog, "购物")->keep = false;
        dialog.renameRules = u"\r\n卫视$=卫视 HD\r\n";
        dialog.dedupe = 2;  // the same address
        dialog.sort = 3;    // by group, then by name
        return dialog.Accept();
    };
    commands::Tidy(window);
    EXPECT_EQ(window.resultEdits, 1);
    EXPECT_EQ(window.ResultUtf8(),
              "#EXTM3U x-tvg-url=\"http://epg/a\"\r\n"
              "#EXTINF:-1 group-title=\"央视\",CCTV-1\r\nhttp://b/1\r\n"
              "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n"
              "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n"
              "#EXTINF:-1 group-title=\"卫视\",东方卫视 HD\r\nhttp://b/df\r\n"
              "#EXTINF:-1 group-title=\"卫视\",湖南卫视 HD\r\nhttp://a/hn\r\n");
    EXPECT_EQ(window.source, kSource);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0],
              u"整理列表：合并了 2 个列表，读入 7 个频道，重命名 2 个，滤掉 1 个，去除重复 1 "
              u"个，得到 5 个频道。\n“CCTV2 综合”与“CCTV-2”的地址相同，保留了“CCTV-2”。");
}

// A group keeps its check as files come and go; its count follows them.
TEST(Tidy, GroupsKeepTheirChecksAsFilesComeAndGo) {
    const TempDir dir;
    WriteAll(dir.path() / "more.txt", kMerged);
    StandInWindow window("");
    window.source = kSource;
    window.sourceFiles = {platform::Path(dir / "more.txt")};
    window.tidy = [](commands::TidyDialog& dialog) {
        Named(dialog, "卫视")->keep = false;
        EXPECT_TRUE(dialog.AddFiles());
        EXPECT_FALSE(Named(dialog, "卫视")->keep);
        EXPECT_EQ(Named(dialog, "卫视")->channels, 2u);
        EXPECT_FALSE(dialog.AddFiles());  // the user cancels the chooser
        dialog.RemoveFile(0);
        EXPECT_FALSE(Named(dialog, "卫视")->keep);
        EXPECT_EQ(Named(dialog, "卫视")->channels, 1u);
        EXPECT_TRUE(dialog.Files().empty());
        return false;
    };
    commands::Tidy(window);
    EXPECT_EQ(window.resultEdits, 0);
}

// A wrong rule keeps the dialog open with the reason; the panes stay as they were.
TEST(Tidy, AWrongRuleIsToldAndKeepsTheDialogOpen) {
    struct Case {
        std::u16string rules;
        std::u16string notice;
    };
    const Case cases[] = {
        {u"CCTV", u"重命名规则“CCTV”缺少“=”：每条规则写作“正则表达式=替换文本”。"},
        {u"a=b\nCC(TV=x", u"重命名规则“CC(TV=x”中的正则表达式在第 6 个字符处有误："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules.begin(), c.rules.end()));
        StandInWindow window("old result");
        window.source = kSource;
        int asked = 0;
        window.tidy = [&](commands::TidyDialog& dialog) {
            dialog.renameRules = c.rules;
            EXPECT_FALSE(dialog.Accept());
            ++asked;
            return false;
        };
        commands::Tidy(window);
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(window.notices.size(), 1u);
        EXPECT_EQ(window.notices[0].substr(0, c.notice.size()), c.notice);
        EXPECT_EQ(window.ResultUtf8(), "old result");
    }
}

// A cancel, of the dialog or of the work, leaves the result pane alone.
TEST(Tidy, ACancelLeavesThePanesAsTheyWere) {
    for (const bool inDialog : {true, false}) {
        SCOPED_TRACE(inDialog);
        StandInWindow window("old result");
        window.source = kSource;
        window.cancelled = !inDialog;
        window.tidy = [inDialog](commands::TidyDialog& dialog) {
            return !inDialog && dialog.Accept();
        };
        commands::Tidy(window);
        EXPECT_EQ(window.ResultUtf8(), "old result");
        EXPECT_EQ(window.resultEdits, 0);
        EXPECT_TRUE(window.notices.empty());
    }
}

// A file that cannot be read fails as Open fails, and adds nothing.
TEST(Tidy, AFileThatCannotBeReadAddsNothing) {
    const TempDir dir;
    StandInWindow window("");
    window.source = kSource;
    window.sourceFiles = {platform::Path(dir / "missing.m3u")};
    window.tidy = [](commands::TidyDialog& dialog) {
        EXPECT_THROW(dialog.AddFiles(), platform::FileError);
        EXPECT_TRUE(dialog.Files().empty());
        return false;
    };
    commands::Tidy(window);
}

}  // namespace
