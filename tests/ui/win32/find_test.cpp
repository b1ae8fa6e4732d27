/*
 * Tests finding text in the two panes by sending keys to a TForm1 and answering the find dialog
 * from another thread. Press hands the form a key; Ctrl+F blocks in the dialog until the
 * DialogWatcher made beforehand has answered it, usually with the function AskFor returns. The
 * tests then compare selections in UTF-16 units. Calling Notices, or ending the watcher's scope,
 * joins its thread, so what it collected may be read only after that.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/DialogWatch.h"
#include "ui/win32/Find.h"
#include "ui/win32/MainF.h"
#include "ui/win32/PaneAccess.h"

using namespace winui;
using win32test::TextOf;

namespace {

// While it lives, answers the find dialog with `answer` and every other box
// with OK, noting the other boxes' texts.
class DialogWatcher {
  public:
    explicit DialogWatcher(std::function<void(HWND)> answer) : answer_(std::move(answer)) {}

    // Joining the thread first makes the vector readable without a lock. Nothing is answered from
    // then on, so this has to be the last use of the watcher.
    std::vector<std::wstring> Notices() {
        watch_.Stop();
        return notices_;
    }

  private:
    // Runs on the watching thread. The find dialog is known by its input field; a window without
    // that control is taken for a notice.
    void Answer(HWND window) {
        if (GetDlgItem(window, kFindWhatId) != nullptr) {
            answer_(window);
            return;
        }
        notices_.push_back(win32test::StaticTextOf(window));
        SendMessageW(window, WM_COMMAND, IDOK, 0);
    }

    // This and the list below must be ready before watch_ starts its thread, which happens while
    // the object is still being constructed.
    std::function<void(HWND)> answer_;
    std::vector<std::wstring> notices_;
    // Last: it stops before what it fills goes.
    win32test::DialogWatch watch_{[this](HWND window) { Answer(window); }};
};

// Fills in the dialog as a user would and presses 查找下一个.
std::function<void(HWND)> AskFor(std::wstring needle, bool matchCase, bool up) {
    // Captures copies, because the function is called long after AskFor has returned.
    return [=](HWND dialog) {
        SetDlgItemTextW(dialog, kFindWhatId, needle.c_str());
        SendDlgItemMessageW(dialog, kMatchCaseId, BM_SETCHECK, matchCase ? BST_CHECKED : 0, 0);
        // BM_SETCHECK leaves the other radio button alone, so both directions are set explicitly.
        SendDlgItemMessageW(dialog, kUpId, BM_SETCHECK, up ? BST_CHECKED : 0, 0);
        SendDlgItemMessageW(dialog, kDownId, BM_SETCHECK, up ? 0 : BST_CHECKED, 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}

// A key as the message loop hands it to the form, Ctrl and Shift held as
// told.
void Press(TForm1& form, HWND to, WPARAM key, bool control = false, bool shift = false) {
    // The key table belongs to the calling thread; 0x80 is the bit for a key held down. The
    // message is not queued but goes to PreTranslate first, and is dispatched only if the form did
    // not take it.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG down{to, WM_KEYDOWN, key, 1, 0, {}};
    if (!form.PreTranslate(down)) {
        TranslateMessage(&down);
        DispatchMessageW(&down);
    }
    // Both keys go back up, or the next key would still count as a shortcut.
    keys[VK_CONTROL] = 0;
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

using win32test::Select;
using win32test::Selection;
using win32test::SelectionOf;
using win32test::SetPaneText;

class FindTest : public testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->Show(SW_SHOWNORMAL);
    }

    std::unique_ptr<TForm1> form;
};

// Which pane is looked through and where its selection ends up, from the
// caret or a selection, down or up, with and without match case; positions
// in UTF-16 units, as the system counts characters.
TEST_F(FindTest, FindsFromTheDialogInThePaneWithTheFocus) {
    // A null text stands for the default list below. The needle, match case and direction go into
    // the dialog; start is the selection beforehand and found the one expected after it.
    const struct {
        const char* name;
        bool inResult;
        bool focusButton;
        const wchar_t* text;
        const wchar_t* needle;
        bool matchCase;
        bool up;
        Selection start;
        Selection found;
    } cases[] = {
        {"source, down from the caret",
         false,
         false,
         nullptr,
         L"cctv",
         false,
         false,
         {0, 0},
         {0, 4}},
        {"source, down from a match",
         false,
         false,
         nullptr,
         L"cctv",
         false,
         false,
         {0, 4},
         {13, 17}},
        {"source, match case", false, false, nullptr, L"cctv", true, false, {0, 0}, {13, 17}},
        {"source, up wraps to the bottom",
         false,
         false,
         nullptr,
         L"综合",
         false,
         true,
         {0, 0},
         {20, 22}},
        {"result, up", true, false, nullptr, L"CCTV", false, true, {26, 26}, {13, 17}},
        {"button focused: the source pane",
         false,
         true,
         nullptr,
         L"综合",
         false,
         false,
         {10, 10},
         {20, 22}},
        {"beyond the plane of two-unit characters",
         false,
         false,
         L"📺 News\r\n📺 news",
         L"NEWS",
         false,
         true,
         {0, 0},
         {12, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the default text the first line takes 13 units with its line break, so cctv-2 starts
        // at 13 and its 综合 at 20; 26 is the end. In the other text 📺 counts as two units, which
        // puts the second "news" at 12 to 16.
        const wchar_t* text = c.text != nullptr ? c.text : L"CCTV-1 综合,a\r\ncctv-2 综合,b\r\n";
        SetPaneText(form->Memo1, text);
        SetPaneText(form->Memo2, text);
        const HWND pane = c.inResult ? form->Memo2 : form->Memo1;
        const HWND other = c.inResult ? form->Memo1 : form->Memo2;
        Select(pane, c.start.from, c.start.to);
        // A selection of its own in the other pane shows whether the search touched it.
        Select(other, 0, 2);
        const HWND focus = c.focusButton ? form->Button1 : pane;
        SetFocus(focus);
        // Has to exist before the key, which does not return until the dialog is answered.
        DialogWatcher watcher(AskFor(c.needle, c.matchCase, c.up));
        Press(*form, focus, 'F', true);
        EXPECT_EQ(SelectionOf(pane), c.found);
        EXPECT_EQ(SelectionOf(other), (Selection{0, 2}));
        // The focus ends in the searched pane even when a button had it before.
        EXPECT_EQ(GetFocus(), pane);
        EXPECT_TRUE(watcher.Notices().empty());
    }
}

TEST_F(FindTest, DialogSpeaksChineseAndStartsFromTheSelection) {
    SetPaneText(form->Memo1, L"凤凰卫视,a\r\n");
    Select(form->Memo1, 0, 2);
    SetFocus(form->Memo1);
    std::wstring title;
    std::vector<std::wstring> captions;
    std::wstring startsWith;
    {
        DialogWatcher watcher([&](HWND dialog) {
            title = TextOf(dialog);
            startsWith = TextOf(GetDlgItem(dialog, kFindWhatId));
            for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr;
                 c = GetWindow(c, GW_HWNDNEXT)) {
                // The input field is left out, as its text is checked on its own.
                if (GetDlgCtrlID(c) != kFindWhatId) {
                    captions.push_back(TextOf(c));
                }
            }
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // The block ends after this, which joins the thread before the captured strings are read.
        Press(*form, form->Memo1, 'F', true);
    }
    EXPECT_EQ(title, L"查找");
    EXPECT_EQ(startsWith, L"凤凰");
    EXPECT_EQ(captions,
              (std::vector<std::wstring>{L"查找内容(&N)：", L"区分大小写(&C)", L"方向", L"向上(&U)",
                                         L"向下(&D)", L"查找下一个(&F)", L"取消"}));
    // Cancelled: nothing was looked for, and F3 asks again.
    EXPECT_EQ(SelectionOf(form->Memo1), (Selection{0, 2}));
    bool askedAgain = false;
    {
        DialogWatcher watcher([&](HWND dialog) {
            askedAgain = true;
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        Press(*form, form->Memo1, VK_F3);
    }
    EXPECT_TRUE(askedAgain);
}

// F3 and Shift+F3 go on from the selection, around the ends; when nothing
// matches the notice says so and the selection stays.
TEST_F(FindTest, FindAgainGoesOnAroundTheEndsAndTellsWhenNothingMatches) {
    // Each line is eight units with its break, so the matches start at 0, 8 and 16.
    SetPaneText(form->Memo1, L"News 1\r\nnews 2\r\nNEWS 3\r\n");
    SetFocus(form->Memo1);
    {
        // Scoped, so that it is gone before the second watcher starts; two would both answer the
        // same dialog.
        DialogWatcher watcher(AskFor(L"news", false, false));
        Press(*form, form->Memo1, 'F', true);
        EXPECT_EQ(SelectionOf(form->Memo1).from, 0u);
        // The third F3 passes the end and comes back to 0; Shift+F3 from there goes round the top
        // to 16.
        for (const std::size_t next : {8u, 16u, 0u}) {
            Press(*form, form->Memo1, VK_F3);
            EXPECT_EQ(SelectionOf(form->Memo1).from, next);
        }
        Press(*form, form->Memo1, VK_F3, false, true);
        EXPECT_EQ(SelectionOf(form->Memo1).from, 16u);
        EXPECT_TRUE(watcher.Notices().empty());
    }
    DialogWatcher watcher(AskFor(L"NEWS 4", true, false));
    Press(*form, form->Memo1, 'F', true);
    EXPECT_EQ(watcher.Notices(), std::vector<std::wstring>{L"找不到“NEWS 4”。"});
    EXPECT_EQ(SelectionOf(form->Memo1).from, 16u);
}

TEST_F(FindTest, ScrollsTheMatchIntoView) {
    std::wstring text;
    // 2999 lines go ahead of the last one, whose zero-based number is therefore 2999.
    for (int i = 1; i < 3000; ++i) {
        text +=
            L"频道 " + std::to_wstring(i) + L",http://example.com/" + std::to_wstring(i) + L"\r\n";
    }
    text += L"最后的频道,http://example.com/last\r\n";
    SetPaneText(form->Memo1, text);
    SetFocus(form->Memo1);
    DialogWatcher watcher(AskFor(L"最后的频道", false, false));
    Press(*form, form->Memo1, 'F', true);
    const Selection found = SelectionOf(form->Memo1);
    EXPECT_EQ(text.substr(found.from, found.to - found.from), L"最后的频道");
    // A first visible line above 2900 means that the pane scrolled; setting the selection alone
    // would leave it at the top.
    EXPECT_GT(SendMessageW(form->Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 2900);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
