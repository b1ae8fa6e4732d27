/*
 * Drives a real TForm1 through window messages, the clipboard and the command functions, and
 * checks its panes, layout, keys, accessibility, long tasks and files. The fixture shows a new
 * form for each test, on the test's own thread. Commands block that thread while a box or dialog
 * is up, so answers come from a second thread that must be started before the command: a
 * BoxWatcher, a DialogWatch or a plain thread. That thread is joined before what it collected is
 * compared.
 */
#include <windows.h>

#include <Scintilla.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <shlobj.h>
#include <windowsx.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Cancel.h"
#include "platform/ReplaceFile.h"
#include "platform/win32/Handle.h"
#include "ui/WindowCases.h"
#include "ui/commands/Accessibility.h"
#include "ui/commands/Tidy.h"
#include "ui/win32/Accessibility.h"
#include "ui/win32/DialogWatch.h"
#include "ui/win32/Handles.h"
#include "ui/win32/LongTask.h"
#include "ui/win32/MainF.h"
#include "ui/win32/PaneAccess.h"
#include "ui/win32/Text.h"
#include "ui/win32/TidyDialog.h"

using namespace winui;
using win32test::SetPaneText;
using win32test::TextOf;

namespace {

// A box as the user saw it before it was answered with OK.
struct Box {
    std::wstring title;
    std::wstring text;
    // True once a visible icon control that really holds an icon has been found.
    bool icon = false;
    HWND owner = nullptr;
};

// Answers every message box of this process while it lives, noting each one.
class BoxWatcher {
  public:
    // Stops the watching first, so the list is complete and no longer written to. A box shown
    // later would stay unanswered, so this comes after the commands under test.
    std::vector<Box> boxes() {
        watch_.Stop();
        return boxes_;
    }

  private:
    static BOOL CALLBACK FoundIcon(HWND control, LPARAM icon) {
        // The low style bits give the kind of static control. One that is hidden or has no image
        // does not count as an icon the user saw.
        if ((GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(control) && SendMessageW(control, STM_GETICON, 0, 0) != 0) {
            *reinterpret_cast<bool*>(icon) = true;
        }
        return TRUE;
    }

    void Answer(HWND window) {
        Box box;
        box.title = TextOf(window);
        // A message box's text, or a task dialog's, which is its only static text.
        const HWND text = GetDlgItem(window, 0xFFFF);
        box.text = text != nullptr ? TextOf(text) : win32test::StaticTextOf(window);
        EnumChildWindows(window, FoundIcon, reinterpret_cast<LPARAM>(&box.icon));
        box.owner = GetWindow(window, GW_OWNER);
        // Everything is noted before OK is sent, because that closes the window the values are
        // read from.
        boxes_.push_back(std::move(box));
        SendMessageW(window, WM_COMMAND, IDOK, 0);
    }

    std::vector<Box> boxes_;
    // Last: it stops before what it fills goes.
    win32test::DialogWatch watch_{[this](HWND window) { Answer(window); }};
};

void PutOnClipboard(const std::wstring& text) {
    const OpenClipboardScope clipboard(nullptr);
    ASSERT_TRUE(clipboard);
    // Besides removing the old content, this makes the clipboard ours, which setting data
    // requires.
    EmptyClipboard();
    // The clipboard takes movable memory, and the text must include its ending zero, hence the
    // extra unit.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* units = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
    GlobalUnlock(memory);
    // From here on the memory belongs to the system, so it is not freed.
    SetClipboardData(CF_UNICODETEXT, memory);
}

std::wstring FromClipboard() {
    const OpenClipboardScope clipboard(nullptr);
    if (!clipboard) {
        // A visible marker, so that a clipboard that would not open is not mistaken for an empty
        // one.
        return L"(clipboard closed)";
    }
    const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (memory == nullptr) {
        return {};
    }
    // Copied while locked; the memory stays the clipboard's own and is not freed here.
    std::wstring text(static_cast<const wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    return text;
}

RECT Bounds(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Turns screen coordinates into the parent's client coordinates, in which the layout tests
    // give their numbers. The two points are the rectangle's corners.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int WidthOf(HWND window) {
    const RECT rect = Bounds(window);
    return rect.right - rect.left;
}

void PumpMessages() {
    MSG message;
    // Takes what is queued and returns without waiting. Messages go straight to their windows
    // here, not through the form's PreTranslate.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The panes widen their scroll range a moment after they draw a wider line.
void PumpMessagesFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    // Messages are handled all through the wait, since painting reaches the panes as messages; a
    // plain sleep would hold it up.
    while (std::chrono::steady_clock::now() < until) {
        PumpMessages();
        Sleep(10);
    }
}

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->Show(SW_SHOWNORMAL);
        PumpMessages();
    }

    // Pasted, as a user would, and converted with the convert button.
    void Convert(std::string_view source, int target) {
        // Pasting inserts at the selection, so the old text has to go first.
        SetPaneText(form->Memo1, L"");
        PutOnClipboard(platform::win32::WideOf(source));
        SendMessageW(form->Memo1, WM_PASTE, 0, 0);
        SendMessageW(form->RadioItems[target], BM_CLICK, 0, 0);
        // The click is sent, not posted: it returns after the conversion and after any box has
        // been closed. A watcher must therefore exist before Convert is called.
        SendMessageW(form->Button1, BM_CLICK, 0, 0);
    }

    // What the result pane gives through the clipboard.
    std::string CopiedResult() {
        // Emptied first, so that a copy that did nothing gives an empty text rather than the
        // source pasted earlier.
        PutOnClipboard(L"");
        // From 0 to -1 selects the whole text.
        SendMessageW(form->Memo2, EM_SETSEL, 0, -1);
        SendMessageW(form->Memo2, WM_COPY, 0, 0);
        return platform::win32::Utf8Of(FromClipboard());
    }

    void Drag(int fromX, int toX, bool cancel = false) {
        // The splitter is found as the window that follows the source pane among its siblings.
        const HWND splitter = GetWindow(form->Memo1, GW_HWNDNEXT);
        // Positions count from the splitter's own left edge, so the drag covers toX less fromX.
        // With cancel, Esc arrives while the button is still down, and the release follows as it
        // would from a real hand.
        SendMessageW(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, 10));
        SendMessageW(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, 10));
        if (cancel) {
            SendMessageW(splitter, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        SendMessageW(splitter, WM_LBUTTONUP, 0, MAKELPARAM(toX, 10));
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(WindowTest, ConvertsPastedListsToTheSameBytesAsTheOtherWindow) {
    for (const WindowCase& shared : kWindowCases) {
        SCOPED_TRACE(shared.name);
        BoxWatcher watcher;
        Convert(shared.source, shared.target);
        EXPECT_EQ(CopiedResult(), shared.result);
        const std::vector<Box> boxes = watcher.boxes();
        // An empty expected box text means that no box may appear. This has to end the test on a
        // mismatch, because boxes[0] is read below.
        ASSERT_EQ(boxes.size(), shared.box.empty() ? 0u : 1u);
        if (!shared.box.empty()) {
            EXPECT_EQ(boxes[0].text, platform::win32::WideOf(shared.box));
            EXPECT_FALSE(boxes[0].icon);
        }
    }
}

TEST_F(WindowTest, BoxesComeUpInTheirOrderWithTheResultPaneAsItShouldBe) {
    const std::string m3u = "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n";
    struct Case {
        std::string source;
        int target;
        std::wstring text;
        bool icon;
    };
    // The notice comes without an icon, the errors with one. The last source has a title line but
    // no address after it.
    const Case cases[] = {
        {m3u, 1, L"不需要转换！", false},
        // The partial result is in the pane when the error box comes up.
        {"", 0, L"List index out of bounds (0)", true},
        {"#EXTM3U\r\n#EXTINF:-1,A\r\n", 2, L"List index out of bounds (2)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::win32::Utf8Of(c.text));
        // Gives the pane a known text, so that whatever stands there at the end came from the
        // conversions.
        SetPaneText(form->Memo2, L"old result");
        BoxWatcher watcher;
        Convert(c.source, c.target);
        const std::vector<Box> boxes = watcher.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].title, L"win32_window_test");
        EXPECT_EQ(boxes[0].icon, c.icon);
    }
    // What the last case had written before its error: the header and nothing else.
    EXPECT_EQ(TextOf(form->Memo2), L"DAUMPLAYLIST\r\n");
}

TEST_F(WindowTest, ExtendedReadingReportsWhatItLeftOut) {
    form->extendedReading = true;
    BoxWatcher watcher;
    Convert("#EXTM3U\r\n#EXTINF:-1 group-title=\"新闻\",A\r\nhttp://a/1\r\n", 2);
    const std::vector<Box> boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              L"扩展读取：转换了 1 个频道。\n未保留的分组（DPL 不支持）：1（第 2 行起）");
    EXPECT_FALSE(boxes[0].icon);
}

TEST_F(WindowTest, LaysOutTheFormAsDesignedAndKeepsItsShapeWhenResized) {
    RECT client{};
    GetClientRect(form->handle(), &client);
    // The numbers below are for this client size. The source pane ends at 321 and the result pane
    // starts at 326, which leaves five for the splitter.
    EXPECT_EQ(client.right, 657);
    EXPECT_EQ(client.bottom, 486);
    const RECT open = Bounds(form->OpenFileBtn);
    const RECT group = Bounds(form->RadioGroup1);
    const RECT convert = Bounds(form->Button1);
    const RECT save = Bounds(form->Button2);
    const RECT source = Bounds(form->Memo1);
    const RECT result = Bounds(form->Memo2);
    EXPECT_EQ((std::vector<LONG>{open.left, open.top, group.left, group.right, convert.left,
                                 save.left, save.bottom}),
              (std::vector<LONG>{16, 10, 141, 457, 479, 575, 35}));
    EXPECT_EQ((std::vector<LONG>{source.left, source.top, source.right, result.left, result.right,
                                 result.bottom}),
              (std::vector<LONG>{0, 57, 321, 326, 657, 486}));
    EXPECT_EQ(Bounds(form->RadioItems[1]).left - Bounds(form->RadioItems[0]).left, 61);

    RECT frame{};
    GetWindowRect(form->handle(), &frame);
    // Only the width grows, by 100. The convert and save buttons and the result pane's right edge
    // move by the same amount, from 479, 575 and 657 to 579, 675 and 757, while the open button
    // and the source pane keep their places.
    SetWindowPos(form->handle(), nullptr, 0, 0, frame.right - frame.left + 100,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Bounds(form->Button1).left, 579);
    EXPECT_EQ(Bounds(form->Button2).left, 675);
    EXPECT_EQ(Bounds(form->OpenFileBtn).left, 16);
    EXPECT_EQ(WidthOf(form->Memo1), 321);
    EXPECT_EQ(Bounds(form->Memo2).right, 757);
}

TEST_F(WindowTest, TabGoesThroughTheControlsInTheFormsOrder) {
    EXPECT_EQ(GetFocus(), form->Button1);
    // Starts after the convert button and comes round to it again. Only one item of the format
    // choice is a stop.
    const HWND order[] = {form->OpenFileBtn, form->RadioItems[0], form->Button2,
                          form->Memo1,       form->Memo2,         form->Button1};
    HWND at = form->Button1;
    for (const HWND next : order) {
        // Asks which control would be next without moving the focus.
        at = GetNextDlgTabItem(form->handle(), at, FALSE);
        EXPECT_EQ(at, next);
    }
}

TEST_F(WindowTest, EnterPressesTheFocusedButton) {
    BoxWatcher watcher;
    SetFocus(form->Button1);
    // Built by hand and given to PreTranslate, which must report that it took the key; the command
    // has run by the time it returns.
    MSG enter{form->Button1, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(form->PreTranslate(enter));
    // The empty source pane's error box shows the convert command ran.
    EXPECT_EQ(watcher.boxes().size(), 1u);
}

// Keys as the message loop hands them over, WM_CHAR included.
void Press(TForm1& form, HWND to, WPARAM key) {
    // The low word is a repeat count of one and the high word the key's scan code, as in a real
    // key message.
    MSG down{to, WM_KEYDOWN, key, MAKELPARAM(1, MapVirtualKeyW(static_cast<UINT>(key), 0)), 0, {}};
    if (!form.PreTranslate(down)) {
        TranslateMessage(&down);
        DispatchMessageW(&down);
    }
    MSG message;
    // TranslateMessage puts WM_CHAR into the queue, so a typed character reaches the pane only
    // when the queue is emptied here.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Taking WM_QUIT out of the queue would hide that a key closed the program, so it is
        // reported as a failure.
        if (message.message == WM_QUIT) {
            ADD_FAILURE() << "the key ended the program";
            continue;
        }
        if (!form.PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

TEST_F(WindowTest, PanesTakeEnterPassTabOnAndIgnoreEsc) {
    // Enter adds a line break at the caret, Tab moves the focus to the result pane without typing
    // anything, and Esc changes neither text nor focus.
    const struct {
        WPARAM key;
        const wchar_t* text;
        bool focusMoves;
    } cases[] = {{VK_RETURN, L"ab\r\n", false}, {VK_TAB, L"ab", true}, {VK_ESCAPE, L"ab", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SetPaneText(form->Memo1, L"ab");
        SetFocus(form->Memo1);
        // Puts the caret behind "ab", where the line break is expected.
        SendMessageW(form->Memo1, EM_SETSEL, 2, 2);
        Press(*form, form->Memo1, c.key);
        EXPECT_EQ(TextOf(form->Memo1), c.text);
        EXPECT_EQ(GetFocus(), c.focusMoves ? form->Memo2 : form->Memo1);
        EXPECT_TRUE(IsWindowVisible(form->handle()));
    }
}

// A new text, opened or converted, shows from its top-left, and the pane
// scrolls as far as its own lines need: as in a pane that never held the
// long lines before.
TEST_F(WindowTest, ANewTextStartsTopLeftWithItsOwnScrollRange) {
    std::string longList = "#EXTM3U\r\n";
    // The header and two lines for each of 100 entries make 201 lines, with titles of 1000
    // characters: enough to scroll far in both directions.
    for (int i = 0; i < 100; ++i) {
        longList +=
            "#EXTINF:-1," + std::string(1000, 'W') + "\r\nhttp://a/" + std::to_string(i) + "\r\n";
    }
    const std::string shortList = "#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n";
    // The measure to compare with: a form whose panes only ever hold the short list.
    TForm1 fresh;
    fresh.Show(SW_SHOWNORMAL);
    const auto open = [](TForm1& f, const std::string& list) {
        // The text is filled first and then moved into the form, so the local pointer must not be
        // used afterwards.
        auto text = f.NewSourceText(list.size());
        text->Append(list);
        f.SetSourceText(std::move(text));
    };
    const auto convert = [&](TForm1& f, const std::string& list) {
        open(f, list);
        SendMessageW(f.RadioItems[0], BM_CLICK, 0, 0);
        SendMessageW(f.Button1, BM_CLICK, 0, 0);
        PumpMessages();
    };
    const auto horizontal = [](HWND pane) {
        SCROLLINFO info{};
        // GetScrollInfo fails unless the structure's size is filled in.
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(pane, SB_HORZ, &info);
        return info;
    };
    convert(*form, longList);
    convert(fresh, shortList);
    // The panes measure the lines they draw: the form in front draws them.
    SetWindowPos(form->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpMessagesFor(std::chrono::milliseconds(200));
    for (const HWND pane : {form->Memo1, form->Memo2}) {
        // Scrolls 1000 characters to the right and 100 lines down.
        SendMessageW(pane, EM_LINESCROLL, 1000, 100);
        // Both must really have scrolled, or finding them at zero later would prove nothing.
        ASSERT_GT(horizontal(pane).nPos, 0);
        ASSERT_GT(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
    }
    convert(*form, shortList);
    // Now the other form has to be in front, so that its panes draw and measure their lines too.
    SetWindowPos(fresh.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpMessagesFor(std::chrono::milliseconds(200));
    for (const auto& [pane, same] :
         {std::pair{form->Memo1, fresh.Memo1}, std::pair{form->Memo2, fresh.Memo2}}) {
        EXPECT_EQ(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        // Asks the pane itself for its horizontal offset, apart from what the scroll bar shows.
        EXPECT_EQ(SendMessageW(pane, SCI_GETXOFFSET, 0, 0), 0);
        const SCROLLINFO got = horizontal(pane);
        const SCROLLINFO expected = horizontal(same);
        EXPECT_EQ(got.nPos, 0);
        // The range must match that of the pane that never saw the long lines; a range left over
        // from them would be wider.
        EXPECT_EQ(got.nMax, expected.nMax);
        EXPECT_EQ(got.nPage, expected.nPage);
    }
}

// Panes hide their selection without the focus, as plain edit fields do.
TEST_F(WindowTest, PanesHideTheirSelectionWithoutTheFocus) {
    for (const HWND pane : {form->Memo1, form->Memo2}) {
        SetPaneText(pane, L"abc");
        win32test::Select(pane, 0, 2);
        SetFocus(pane);
        EXPECT_EQ(SendMessageW(pane, SCI_GETSELECTIONHIDDEN, 0, 0), FALSE);
        SetFocus(form->Button1);
        EXPECT_EQ(SendMessageW(pane, SCI_GETSELECTIONHIDDEN, 0, 0), TRUE);
        // The selection is only hidden: its range is still there.
        EXPECT_EQ(win32test::SelectionOf(pane), (win32test::Selection{0, 2}));
    }
}

// A text opened or converted is a pane's own: typing goes in, undo takes it
// back as far as the text the command gave, and control characters, which
// an edit field does not type, change nothing.
TEST_F(WindowTest, PanesTakeTypingIntoANewTextAndUndoIt) {
    const auto open = [this](std::string_view list) {
        auto text = form->NewSourceText(list.size());
        text->Append(list);
        form->SetSourceText(std::move(text));
    };
    open("CCTV-1,http://a/1\r\n");
    SetFocus(form->Memo1);
    // Sent directly as characters, past the form's key handling, so the pane itself has to ignore
    // them.
    for (const WPARAM control : {WPARAM{0x02}, WPARAM{0x1B}, WPARAM{0x7F}}) {
        SendMessageW(form->Memo1, WM_CHAR, control, 0);
    }
    // The key for X without Shift types a small x, and it lands at the very start, where the caret
    // stands after a new text.
    Press(*form, form->Memo1, 'X');
    EXPECT_EQ(TextOf(form->Memo1), L"xCCTV-1,http://a/1\r\n");
    SendMessageW(form->Memo1, WM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(form->Memo1), L"CCTV-1,http://a/1\r\n");
    // One undo takes back the typing and nothing is left to undo, so the opening of the text is
    // not itself a step.
    EXPECT_EQ(SendMessageW(form->Memo1, EM_CANUNDO, 0, 0), FALSE);
}

// Each arrow moves the choice and the focus, round past either end, as in
// the Qt window; Tab comes back to the item chosen.
TEST_F(WindowTest, ArrowsMoveTheFormatChoiceRoundItsItems) {
    SetFocus(form->RadioItems[0]);
    // Starting from item 0, the third Right wraps from 2 to 0 and the Left after it wraps back to
    // 2. Up and Down do the same at the ends.
    const struct {
        WPARAM key;
        int chosen;
    } steps[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 0}, {VK_LEFT, 2}, {VK_UP, 1},
                 {VK_UP, 0},    {VK_UP, 2},    {VK_DOWN, 0},  {VK_DOWN, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        // Goes to whichever control has the focus, since every step moves it.
        Press(*form, GetFocus(), step.key);
        EXPECT_EQ(form->Target(), step.chosen);
        for (int i = 0; i < 3; ++i) {
            // Checks all three items, so that a second one left checked would be noticed.
            EXPECT_EQ(Button_GetCheck(form->RadioItems[i]), i == step.chosen ? BST_CHECKED : 0);
        }
        EXPECT_EQ(GetFocus(), form->RadioItems[step.chosen]);
    }
    // The steps end on item 1, which is now the group's only stop, forwards from the open button
    // and backwards from the save button.
    EXPECT_EQ(GetNextDlgTabItem(form->handle(), form->OpenFileBtn, FALSE), form->RadioItems[1]);
    EXPECT_EQ(GetNextDlgTabItem(form->handle(), form->RadioItems[1], FALSE), form->Button2);
    EXPECT_EQ(GetNextDlgTabItem(form->handle(), form->Button2, TRUE), form->RadioItems[1]);
}

struct Described {
    // Counts as a failure until the system has been asked.
    HRESULT result = E_FAIL;
    std::wstring name;
    std::wstring description;
    LONG role = 0;
};

// What assistive technology reads of a control, as a screen reader asks.
Described Describe(HWND control, LONG object = OBJID_CLIENT) {
    IAccessible* accessible = nullptr;
    Described described;
    described.result =
        AccessibleObjectFromWindow(control, static_cast<DWORD>(object), IID_IAccessible,
                                   reinterpret_cast<void**>(&accessible));
    // The failure code is kept in the result, while name, description and role stay empty.
    if (accessible == nullptr) {
        return described;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    // Asks about the control as a whole, not one of its children.
    self.lVal = CHILDID_SELF;
    using Getter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
    const auto text = [&](Getter get) {
        BSTR value = nullptr;
        const HRESULT result = (accessible->*get)(self, &value);
        // A control may answer that it has no such text and give a null string; both end up as an
        // empty text. Freeing a null string is allowed.
        std::wstring text = result == S_OK && value != nullptr ? value : L"";
        SysFreeString(value);
        return text;
    };
    described.name = text(&IAccessible::get_accName);
    described.description = text(&IAccessible::get_accDescription);
    VARIANT role;
    VariantInit(&role);
    // A role may also come as a string; only a number is taken, otherwise it stays 0.
    if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
        described.role = role.lVal;
    }
    accessible->Release();
    return described;
}

// Why the system cannot be asked for annotations given to a control, or
// nothing when it can.
std::string WhyNoAnnotations() {
    IAccPropServices* services = nullptr;
    // Needs COM to be initialized on the calling thread.
    HRESULT result = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IAccPropServices, reinterpret_cast<void**>(&services));
    if (FAILED(result)) {
        return "the system offers no annotation service (" + std::to_string(result) + ")";
    }
    // The trial is made on a window of its own, so that the form's controls keep their
    // annotations.
    const WindowHandle scratch(CreateWindowExW(0, WC_STATICW, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                               GetModuleHandleW(nullptr), nullptr));
    result = services->SetHwndPropStr(scratch.get(), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      PROPID_ACC_DESCRIPTION, L"x");
    services->Release();
    // Told apart from other failures, as the service can be created but does not store anything.
    if (result == E_NOTIMPL) {
        return "the system's annotation service keeps nothing (SetHwndPropStr gives E_NOTIMPL, "
               "as in Wine)";
    }
    return FAILED(result) ? "annotating fails (" + std::to_string(result) + ")" : "";
}

// The names the Qt window gives: the buttons and the format choice by their
// captions, the form by its own; the panes, whose component tells nothing of
// itself, by the annotations, where the system keeps them.
TEST_F(WindowTest, ControlsHaveTheSharedAccessibleNames) {
    const bool annotated = WhyNoAnnotations().empty();
    for (const commands::AccessibleControl& row : commands::kAccessibleControls) {
        const bool pane = row.control == commands::Control::SourcePane ||
                          row.control == commands::Control::ResultPane;
        // Without annotations only the panes are passed over; the other controls have names from
        // the system and are still checked.
        if (pane && !annotated) {
            continue;
        }
        const Described described = Describe(form->ControlOf(row.control));
        ASSERT_EQ(described.result, S_OK) << static_cast<int>(row.control);
        EXPECT_EQ(described.name, Wide(row.name)) << static_cast<int>(row.control);
    }
}

TEST_F(WindowTest, ControlsHaveTheSharedAccessibleRolesAndDescriptions) {
    if (const std::string why = WhyNoAnnotations(); !why.empty()) {
        // Descriptions rest on annotations throughout, so here the whole test is skipped and not
        // just some rows.
        GTEST_SKIP() << why;
    }
    for (const commands::AccessibleControl& row : commands::kAccessibleControls) {
        SCOPED_TRACE(static_cast<int>(row.control));
        // The system gives a top window its role on the window, not on its client area.
        const bool isForm = row.control == commands::Control::Form;
        const Described described =
            Describe(form->ControlOf(row.control), isForm ? OBJID_WINDOW : OBJID_CLIENT);
        EXPECT_EQ(described.role, SystemRole(row.role));
        EXPECT_EQ(described.description, Wide(row.description));
    }
}

TEST_F(WindowTest, SplitterResizesOnDropSnapsShutAndCancelsOnEsc) {
    // Where the splitter is dropped, whether Esc comes first, and the source pane's width
    // afterwards. A drop at 30 shuts the pane and one at 31 keeps it. A drop at 650 is held at
    // 622, which leaves 30 for the result pane: 657 less 5 for the splitter less 622.
    const struct {
        int to;
        bool cancel;
        int width;
    } cases[] = {
        {200, false, 200}, {200, true, 321}, {30, false, 0}, {31, false, 31}, {650, false, 622},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const int grab = 2;
        // Brings the pane back to 321 from wherever the last case left it: from a width of 200 the
        // drag goes from 2 to 123.
        Drag(grab, 321 - WidthOf(form->Memo1) + grab);
        ASSERT_EQ(WidthOf(form->Memo1), 321);
        // For a target of 200 this drags from 2 to -119. Positions left of the splitter are
        // negative, so they have to be read as signed.
        Drag(grab, c.to - 321 + grab, c.cancel);
        EXPECT_EQ(WidthOf(form->Memo1), c.width);
    }
}

// The source pane's menu offers the extended reading, unchecked, and both
// offer tidying and the link check.
TEST_F(WindowTest, PaneMenusOfferTheExtendedReadingAndTheListCommands) {
    const auto entry = [](HMENU menu, int fromEnd) {
        // Counted from the end, because the form's own commands follow the usual editing entries.
        const int at = GetMenuItemCount(menu) - fromEnd;
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(at), text, 64, MF_BYPOSITION);
        return std::wstring(text);
    };
    const MenuHandle source = form->CreatePaneMenu(form->Memo1);
    EXPECT_EQ(entry(source.get(), 3), L"扩展读取（M3U 属性、TXT 源）");
    EXPECT_EQ(GetMenuState(source.get(), static_cast<UINT>(GetMenuItemCount(source.get()) - 3),
                           MF_BYPOSITION) &
                  MF_CHECKED,
              0u);
    EXPECT_EQ(entry(source.get(), 2), L"整理列表…");
    EXPECT_EQ(entry(source.get(), 1), L"检查链接…");
    const MenuHandle result = form->CreatePaneMenu(form->Memo2);
    EXPECT_EQ(entry(result.get(), 2), L"整理列表…");
    EXPECT_EQ(entry(result.get(), 1), L"检查链接…");
    // In the result pane's menu the third place from the end has no caption, so the extended
    // reading is not offered there.
    EXPECT_EQ(entry(result.get(), 3), L"");
}

// Tidying from a pane's menu: a group left out, sorted by group then name,
// the result an edit of the result pane that undo takes back, and a notice
// of what was done.
TEST_F(WindowTest, TidiesIntoTheResultPaneAsAnEditUndoTakesBack) {
    SetPaneText(form->Memo1, platform::win32::WideOf(
                                 "#EXTM3U\r\n"
                                 "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n"
                                 "#EXTINF:-1 group-title=\"购物\",购物台\r\nhttp://a/shop\r\n"
                                 "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n"));
    SetPaneText(form->Memo2, L"old result");
    SendMessageW(form->RadioItems[1], BM_CLICK, 0, 0);
    // The dialog already answered. The watch calls again about every 20 ms as long as a dialog is
    // visible, so the same one can come up twice.
    std::atomic<HWND> answered{nullptr};
    std::vector<std::wstring> groups;
    std::vector<std::wstring> notices;
    win32test::DialogWatch watch([&](HWND window) {
        const HWND list = GetDlgItem(window, kTidyGroupsId);
        // A window without the group list is the closing notice, not the tidy dialog.
        if (list == nullptr) {
            notices.push_back(win32test::StaticTextOf(window));
            SendMessageW(window, WM_COMMAND, IDOK, 0);
            return;
        }
        // A second call for the same window does nothing; otherwise its groups would be listed
        // twice.
        if (answered.exchange(window) == window) {
            return;
        }
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            wchar_t text[64] = {};
            ListView_GetItemText(list, i, 0, text, 64);
            groups.push_back(text + std::wstring(ListView_GetCheckState(list, i) ? L"" : L" -"));
        }
        // Row 1 is 购物. The sort entry 3 below orders by group and then by name.
        ListView_SetCheckState(list, 1, FALSE);
        ComboBox_SetCurSel(GetDlgItem(window, kTidySortId), 3);
        // Posted, so that the watching thread is free at once for the next box; a sent message
        // would hold it until the dialog had dealt with it.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    });
    // Blocks until the dialog and the notice are closed, both answered from the other thread.
    commands::Tidy(*form);
    // Joins the thread, after which groups and notices may be read here.
    watch.Stop();
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"央视 (2)", L"购物 (1)"}));
    EXPECT_EQ(CopiedResult(),
              "#EXTM3U\r\n"
              "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n"
              "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n");
    ASSERT_EQ(notices.size(), 1u);
    // Three channels read less the one in 购物 gives two.
    EXPECT_EQ(notices[0], L"整理列表：读入 3 个频道，滤掉 1 个，得到 2 个频道。");
    SendMessageW(form->Memo2, WM_UNDO, 0, 0);
    EXPECT_EQ(CopiedResult(), "old result");
}

// A long command shows the busy indicator, whose Cancel stops the work at
// its next check and leaves the command's result unused.
TEST_F(WindowTest, BusyIndicatorComesUpOnLongWorkAndCancelsIt) {
    std::atomic<bool> stopped{false};
    std::thread user([] {
        // Looks for at most ten seconds, 500 times 20 ms.
        for (int i = 0; i < 500; ++i) {
            // Once it shows, with its button.
            const HWND busy = FindWindowW(L"PlcBusyIndicator", nullptr);
            const HWND cancel =
                busy != nullptr ? FindWindowExW(busy, nullptr, WC_BUTTONW, nullptr) : nullptr;
            if (cancel != nullptr && IsWindowVisible(busy)) {
                // Sends what the button itself would send, with the identifier read from the
                // button.
                PostMessageW(busy, WM_COMMAND, GetDlgCtrlID(cancel), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool finished =
        RunLongTask(form->handle(), u"正在转换…", [&](const platform::CancelToken& cancel) {
            // A limit of 20 seconds, longer than the other thread keeps looking, so that the test
            // ends even if no cancel arrives.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!cancel.Cancelled() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Noted before the next call, which throws once cancelled and so leaves the work.
            stopped = cancel.Cancelled();
            cancel.ThrowIfCancelled();
        });
    user.join();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(stopped);
    // The form must take input again, and the indicator must be gone, by the time the call has
    // returned.
    EXPECT_TRUE(IsWindowEnabled(form->handle()));
    EXPECT_EQ(FindWindowW(L"PlcBusyIndicator", nullptr), nullptr);
}

// A save cancelled before its file starts to change leaves the file as it
// was, with nothing beside it; past that point the cancel is refused and the
// save ends as done. Either way the box stays, Cancel no longer offered,
// until the work has ended. The work passes the point itself where the save
// would, just before it puts the new content in place.
TEST_F(WindowTest, CancelOfASaveEndsAsTheFileDoes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / L"plc-window-cancel-test";
    const std::filesystem::path saved = folder / L"结果.m3u";
    const std::string old = "#EXTM3U\r\n#EXTINF:-1,old\r\nhttp://old\r\n";
    const std::string next = "#EXTM3U\r\n#EXTINF:-1,new\r\nhttp://new\r\n";
    for (const bool pastTheChange : {false, true}) {
        SCOPED_TRACE(pastTheChange ? "refused" : "cancelled");
        // Clears what an earlier round or an interrupted run left, as the entries in the folder
        // are counted below.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the save begins.
        std::ofstream(saved, std::ios::binary) << old;

        // The two flags order the threads: waiting tells the user thread that the new content is
        // written and Cancel may be pressed, and go tells the work that the box has been looked
        // at.
        std::atomic<bool> waiting{false};
        std::atomic<bool> go{false};
        // These starting values fail the checks below if the button is never found. They need no
        // lock, because they are read only after the join.
        bool shown = false;
        bool cancelOffered = true;
        std::thread user([&] {
            HWND busy = nullptr;
            HWND cancel = nullptr;
            for (int i = 0; i < 500 && cancel == nullptr; ++i) {
                busy = FindWindowW(L"PlcBusyIndicator", nullptr);
                if (busy != nullptr && waiting && IsWindowVisible(busy)) {
                    cancel = FindWindowExW(busy, nullptr, WC_BUTTONW, nullptr);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (cancel != nullptr) {
                PostMessageW(busy, WM_COMMAND, GetDlgCtrlID(cancel), 0);
                // The press was only posted, so up to five seconds are allowed for the button to
                // be disabled or to disappear.
                for (int i = 0; i < 250 && IsWindow(cancel) && IsWindowEnabled(cancel); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                shown = IsWindow(busy) && IsWindowVisible(busy);
                cancelOffered = IsWindow(cancel) && IsWindowEnabled(cancel);
            }
            // Set even when no button was found, so that the work does not wait out its whole
            // limit.
            go = true;
        });
        const bool finished =
            RunLongTask(form->handle(), u"正在保存…", [&](const platform::CancelToken& cancel) {
                platform::ReplaceFile file(saved, &cancel);
                file.Write(next);
                // A false answer means that a cancel came first, and then nothing may be put in
                // place.
                if (pastTheChange && !cancel.PassPointOfNoReturn()) {
                    return;
                }
                waiting = true;
                // Thirty seconds outlast the ten for finding the button and the five for watching
                // it.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!go && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                // Reached in both rounds. In the first the cancel has been given by now, and the
                // old content must survive; in the second the point was passed beforehand, and the
                // new content must be there.
                file.Commit();
            });
        user.join();

        EXPECT_EQ(finished, pastTheChange);
        std::ifstream file(saved, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
                  pastTheChange ? next : old);
        file.close();
        // One entry, the saved file: no temporary file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(cancelOffered);
        EXPECT_TRUE(IsWindowEnabled(form->handle()));
        EXPECT_EQ(FindWindowW(L"PlcBusyIndicator", nullptr), nullptr);
    }
    std::filesystem::remove_all(folder);
}

// A dropped file opens through the file layer, and the result saves
// through it: the same bytes as the pane shows, in the system's code page.
TEST_F(WindowTest, DroppedFileOpensAndTheResultSaves) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / L"plc-window-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / L"源.m3u";
    const std::filesystem::path saved = folder / L"结果.dpl";
    // Starts with a UTF-8 byte order mark and has bare line feeds; the pane must show neither the
    // mark nor bare feeds, but full line breaks.
    std::ofstream(source, std::ios::binary) << "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n";

    const std::wstring name = source.wstring();
    // A drop is a header followed by a list of names that ends with two zeros, hence the two extra
    // units. They need no writing, as the memory comes zeroed.
    const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The names start right behind the header, and the next line marks them as wide characters.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(name.begin(), name.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(memory);
    // By the rules of this message the receiver releases the memory, so it is not freed here.
    SendMessageW(form->Memo1, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(TextOf(form->Memo1), L"#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n");

    SendMessageW(form->RadioItems[2], BM_CLICK, 0, 0);
    SendMessageW(form->Button1, BM_CLICK, 0, 0);
    // Saved by path, without a dialog; the file is read back as soon as the call returns.
    commands::SaveFile(*form, saved);
    std::ifstream file(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
              "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*A\r\n1*played*0\r\n");
    // Closed first, since Windows does not normally remove a file that is still open.
    file.close();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
