/*
 * Builds the main form and serves as the view on which the shared commands work. Clicks, menu
 * entries and dropped files lead to functions in commands, and these call back on the form for the
 * panes' texts, file choosers, questions and long tasks. The constructor creates the controls
 * first, since describing, finding and layout all need their handles. Keys pass PreTranslate()
 * before they are dispatched; after that Handle() answers for the form and PaneProc() for both
 * panes. Layout follows from two stored values, the density and the source pane's width in pixels,
 * and is worked out again when either or the window's size changes.
 */
#include "ui/win32/MainF.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/win32/Handle.h"
#include "text/PaneCapacity.h"
#include "ui/commands/FormLayout.h"
#include "ui/commands/FormatChoice.h"
#include "ui/commands/Links.h"
#include "ui/commands/Tidy.h"
#include "ui/win32/Application.h"
#include "ui/win32/LongTask.h"
#include "ui/win32/Pane.h"
#include "ui/win32/Text.h"
#include "ui/win32/TidyDialog.h"
#include "ui/win32/WindowClass.h"

namespace winui {
namespace {

namespace layout = commands::layout;

// The three format items take kFirstItemId and the two numbers after it, 105 to 107, so the first
// pane starts at 108.
enum ControlId : int {
    kButton1Id = 101,
    kOpenFileBtnId,
    kButton2Id,
    kRadioGroupId,
    kFirstItemId,
    kMemo1Id = kFirstItemId + 3,
    kMemo2Id,
};

// The panes' own context menu entries, apart from the edit commands'.
constexpr UINT kExtendedReadingEntry = 0x8001;
// In the same menu the edit commands use their message numbers as ids, such as 0x0300 for WM_CUT.
// Those lie well below this range, so the two kinds cannot collide.
constexpr UINT kTidyEntry = 0x8002;
constexpr UINT kCheckLinksEntry = 0x8003;
constexpr UINT_PTR kDropRetryTimer = 1;

HMENU MenuId(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

// The panel that holds the buttons and the format choice: a raised bevel,
// and the buttons' notices go on to the form.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Controls send these to their parent, here the panel. The form's answer is passed back
        // because for the two colour messages it is the brush the control paints with.
        case WM_COMMAND:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            return SendMessageW(GetParent(window), message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            RECT rect{};
            GetClientRect(window, &rect);
            DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The system's button class also covers radio buttons, check boxes and group boxes, so the class
// name is not enough and the type bits of the style decide. Both push styles count, because a
// dialog manager may turn one into the other as the focus moves.
bool IsPushButton(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpiW(name, WC_BUTTONW) != 0) {
        return false;
    }
    const auto type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The edit commands of a pane's context menu, named as the system names them
// where it lets us read its own menu.
struct EditEntry {
    // Both the menu id and the message sent to the pane when the entry is chosen. An entry without
    // a name is a separator.
    UINT id;
    const wchar_t* name;
};
constexpr EditEntry kEditEntries[] = {
    {WM_UNDO, L"&Undo"},   {0, nullptr},           {WM_CUT, L"Cu&t"}, {WM_COPY, L"&Copy"},
    {WM_PASTE, L"&Paste"}, {WM_CLEAR, L"&Delete"}, {0, nullptr},      {EM_SETSEL, L"Select &All"},
};

// Looks the entry up by id in the system's menu and takes the English fallback when there is no
// menu or no such entry. For ids other than undo both candidates are the same, and the second look
// changes nothing.
std::wstring SystemEntryName(HMENU system, UINT id, const wchar_t* fallback) {
    wchar_t name[128] = {};
    // The system's own edit menu names its undo entry by either message.
    for (const UINT candidate : {id, id == WM_UNDO ? static_cast<UINT>(EM_UNDO) : id}) {
        if (system != nullptr && GetMenuStringW(system, candidate, name, 128, MF_BYCOMMAND) > 0) {
            return name;
        }
    }
    return fallback;
}

// The menu is tried by number, then by name. With neither, the handle is empty and the fallback
// names are used.
MenuHandle SystemEditMenu() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    HMENU menu = LoadMenuW(user32, MAKEINTRESOURCEW(1));
    if (menu == nullptr) {
        menu = LoadMenuW(user32, L"EDITMENU");
    }
    return MenuHandle(menu);
}

std::optional<commands::Arrow> ArrowOf(WPARAM key) {
    switch (key) {
        case VK_LEFT:
            return commands::Arrow::Left;
        case VK_UP:
            return commands::Arrow::Up;
        case VK_RIGHT:
            return commands::Arrow::Right;
        case VK_DOWN:
            return commands::Arrow::Down;
        default:
            return std::nullopt;
    }
}

// An arrow on an item of the format choice checks and focuses the item the
// shared rule names, so both windows step alike whatever a dialog manager
// would do; a checked radio button is also its group's tab stop, so Tab comes
// back to it. The focus shows from then on, as after the dialog manager's
// own keys.
bool MoveChoice(HWND form, const HWND (&items)[3], const MSG& message) {
    const std::optional<commands::Arrow> arrow = ArrowOf(message.wParam);
    const auto from = std::find(std::begin(items), std::end(items), message.hwnd);
    // Other messages, keys and windows are left for the later steps of PreTranslate().
    if (message.message != WM_KEYDOWN || !arrow || from == std::end(items)) {
        return false;
    }
    const int count = static_cast<int>(std::size(items));
    const HWND next =
        items[commands::ItemAfterArrow(static_cast<int>(from - std::begin(items)), count, *arrow)];
    SendMessageW(form, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(next);
    // A click rather than a plain check: an automatic radio button then clears the others of its
    // group by itself.
    SendMessageW(next, BM_CLICK, 0, 0);
    return true;
}

}  // namespace

TForm1::TForm1() {
    // The static local makes the registration happen once per run, whatever the number of forms.
    static const bool registered = [] {
        RegisterWindowClass(L"PlcPanel", PanelProc);
        RegisterWindowClass(L"PlcForm1", ObjectProc<TForm1>, IDC_ARROW,
                            LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
        return true;
    }();
    (void)registered;
    // Created at the primary monitor's density; sized and placed in Show().
    form_.reset(CreateWindowExW(0, L"PlcForm1", Wide(commands::kWindowCaption).c_str(),
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this));
    // From here on the handles exist. The find object keeps copies of both panes' handles, so it
    // cannot be made earlier.
    CreateComponents();
    DescribeForAssistiveTechnology();
    find_ = std::make_unique<PaneFind>(form_.get(), Memo1, Memo2);
    // Px() scales by this value, so it must be set before the first width is computed.
    dpi_ = GetDpiForWindow(form_.get());
    sourceWidth_ = Px(layout::kSourceWidth);
    ApplyDpi(dpi_);

    // The client area as designed, centred on the work area of its monitor.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(form_.get(), GWL_STYLE));
    RECT frame{0, 0, Px(layout::kClientWidth), Px(layout::kClientHeight)};
    AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form_.get(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The work area's own left and top are added because they need not be zero on a second monitor
    // or beside a docked taskbar. On a work area 1920 wide starting at 0, a window 800 wide lands
    // at 560.
    SetWindowPos(form_.get(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The window starts with the focus on the convert button.
    SetFocus(Button1);
}

void TForm1::Show(int showCommand) {
    ShowWindow(form_.get(), showCommand);
    UpdateWindow(form_.get());
    // Showing the window activates it, and the default handling of that puts the focus on the form
    // itself, so the button is given it again.
    SetFocus(Button1);
}

// In tab order: the panel first, and in it the convert button, the open
// button, the format choice and the save button; then the two panes. The
// order of creation is the order of the focus.
void TForm1::CreateComponents() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND form = form_.get();
    // Controls are created with no size; ApplyDpi() and AlignControls() place them afterwards.
    const auto control = [instance](DWORD exStyle, const wchar_t* type, std::u16string_view text,
                                    DWORD style, HWND parent, int id) {
        return CreateWindowExW(exStyle, type, Wide(text).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                               MenuId(id), instance, nullptr);
    };
    // WS_EX_CONTROLPARENT lets the dialog manager step into the panel with Tab; without it the
    // buttons inside would be passed over.
    Panel1 = CreateWindowExW(WS_EX_CONTROLPARENT, L"PlcPanel", nullptr,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, form, nullptr,
                             instance, nullptr);
    const DWORD button = WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
    Button1 = control(0, WC_BUTTONW, commands::kConvertCaption, button, Panel1, kButton1Id);
    OpenFileBtn = control(0, WC_BUTTONW, commands::kOpenCaption, button, Panel1, kOpenFileBtnId);
    RadioGroup1 = control(0, WC_BUTTONW, commands::kFormatCaption, BS_GROUPBOX | WS_GROUP, Panel1,
                          kRadioGroupId);
    for (int i = 0; i < 3; ++i) {
        // Only the first item opens a group and takes Tab, so the three form one radio group. The
        // WS_GROUP on the save button, created next, ends it.
        const DWORD first = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
        RadioItems[i] = control(0, WC_BUTTONW, commands::kFormatItems[i],
                                BS_AUTORADIOBUTTON | first, Panel1, kFirstItemId + i);
    }
    // One item is checked from the start, so Target() has a choice to report.
    Button_SetCheck(RadioItems[0], BST_CHECKED);
    Button2 = control(0, WC_BUTTONW, commands::kSaveCaption, button, Panel1, kButton2Id);
    // Under its items, which it would paint over, and out of the focus's way.
    SetWindowPos(RadioGroup1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const DWORD pane = WS_TABSTOP | WS_GROUP | WS_VSCROLL | WS_HSCROLL;
    // Assistive technology names a control that tells no name of its own
    // after the label just before it: each pane has one that never shows.
    const auto label = [instance, form](commands::Control which) {
        CreateWindowExW(0, WC_STATICW, Wide(commands::AccessibleOf(which).name).c_str(),
                        WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, form, nullptr, instance, nullptr);
    };
    label(commands::Control::SourcePane);
    Memo1 = Pane::Create(form, kMemo1Id, WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES, pane);
    // The splitter reports the new width in pixels at the current density. It is kept because each
    // later layout starts from it.
    Splitter1 = std::make_unique<Splitter>(form, Memo1, [this](int width) {
        sourceWidth_ = width;
        AlignControls();
    });
    label(commands::Control::ResultPane);
    Memo2 = Pane::Create(form, kMemo2Id, WS_EX_CLIENTEDGE, pane);
    documentMaker_ = CreateDocumentMaker(form);
    // Both panes share one procedure. It receives the form as its reference data, so the form must
    // live as long as the subclassed panes receive messages.
    for (const HWND memo : {Memo1, Memo2}) {
        SetWindowSubclass(memo, PaneProc, 0, reinterpret_cast<DWORD_PTR>(this));
    }
}

// The names, roles and descriptions the Qt window gives its controls too;
// the system names the form after its caption and gives it its role.
void TForm1::DescribeForAssistiveTechnology() {
    annotations_ = std::make_unique<AccessibleAnnotations>();
    for (const commands::AccessibleControl& row : commands::kAccessibleControls) {
        if (row.control != commands::Control::Form) {
            annotations_->Describe(ControlOf(row.control), row);
        }
    }
}

// Null for a value outside the list, so a new control needs its own case here before it can be
// described.
HWND TForm1::ControlOf(commands::Control control) const noexcept {
    switch (control) {
        case commands::Control::Form:
            return form_.get();
        case commands::Control::SourcePane:
            return Memo1;
        case commands::Control::ResultPane:
            return Memo2;
        case commands::Control::FormatChoice:
            return RadioGroup1;
        case commands::Control::OpenButton:
            return OpenFileBtn;
        case commands::Control::ConvertButton:
            return Button1;
        case commands::Control::SaveButton:
            return Button2;
    }
    return nullptr;
}

// From the designed 96 dpi to the current density, rounded to the nearest pixel: 8 becomes 12 at
// 144 dpi.
int TForm1::Px(int designed) const noexcept {
    return MulDiv(designed, static_cast<int>(dpi_), 96);
}

// The system's UI font, which shows the captions in any language, at the
// form's designed height.
void TForm1::ApplyDpi(UINT dpi) {
    // Set first, because every Px() below depends on it.
    dpi_ = dpi;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    LOGFONTW font = metrics.lfMessageFont;
    // A negative height asks for the height of the characters without the internal leading. It is
    // -11 at 96 dpi and -22 at 192. Width 0 lets the system pick the matching width.
    font.lfHeight = Px(-11);
    font.lfWidth = 0;
    FontHandle next(CreateFontIndirectW(&font));
    const HWND controls[] = {Button1,       OpenFileBtn,   RadioGroup1, RadioItems[0],
                             RadioItems[1], RadioItems[2], Button2};
    for (const HWND control : controls) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(next.get()), TRUE);
    }
    for (const HWND memo : {Memo1, Memo2}) {
        Pane(memo).SetFont(font, dpi);
    }
    // The old font is released only now, when the controls above have been given the new one.
    // Released earlier, it could still be in use for drawing.
    font_ = std::move(next);

    const auto place = [this](HWND window, const layout::Box& box) {
        MoveWindow(window, Px(box.left), Px(box.top), Px(box.width), Px(box.height), TRUE);
    };
    place(OpenFileBtn, layout::kOpenButton);
    place(RadioGroup1, layout::kFormatGroup);
    place(Button1, layout::kConvertButton);
    place(Button2, layout::kSaveButton);
    // The items stand in one row below the group's caption.
    const layout::Box& group = layout::kFormatGroup;
    for (int i = 0; i < 3; ++i) {
        // Slots are measured from the group's left edge, but the items are children of the panel,
        // so the group's position is added.
        const layout::Slot slot = layout::FormatSlot(i, group.width);
        place(RadioItems[i], {group.left + slot.left, group.top + 16, slot.width, 18});
    }
    // Runs last because the convert and save buttons also depend on the window's width: the places
    // given to them above are replaced here.
    AlignControls();
}

void TForm1::AlignControls() {
    RECT client{};
    GetClientRect(form_.get(), &client);
    // The client size and the source width are already in pixels. The function passed along lets
    // the shared layout scale its own designed measures.
    const layout::Arrangement at = layout::Arrange(client.right, client.bottom, sourceWidth_,
                                                   [this](int designed) { return Px(designed); });
    // Unlike the helper in ApplyDpi(), this one must not scale: the boxes are pixels already.
    const auto move = [](HWND window, const layout::Box& box) {
        MoveWindow(window, box.left, box.top, box.width, box.height, TRUE);
    };
    move(Panel1, at.panel);
    move(Button1, at.convertButton);
    move(Button2, at.saveButton);
    move(Memo1, at.source);
    move(Splitter1->handle(), at.splitter);
    move(Memo2, at.result);
}

// True means the message is used up and must not be dispatched. The order matters: the find keys
// and the arrows of the format choice are taken before the dialog manager could give them its own
// meaning.
bool TForm1::PreTranslate(MSG& message) {
    if (find_->PreTranslate(message)) {
        return true;
    }
    if (MoveChoice(form_.get(), RadioItems, message)) {
        return true;
    }
    // Enter presses the push button that has the focus, with no default button involved. Buttons
    // of other windows are left alone.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
        IsPushButton(message.hwnd) && IsChild(form_.get(), message.hwnd)) {
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return IsDialogMessageW(form_.get(), &message) != FALSE;
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND form = form_.get();
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case kOpenFileBtnId:
                        Guarded([this] { OpenFileBtnClick(); });
                        return 0;
                    case kButton1Id:
                        Guarded([this] { Button1Click(); });
                        return 0;
                    case kButton2Id:
                        Guarded([this] { Button2Click(); });
                        return 0;
                    // Clicks on the format items end here too. They need no action, since Target()
                    // reads the buttons when a command asks.
                    default:
                        break;
                }
            }
            return 0;
        case WM_SIZE:
            AlignControls();
            return 0;
        case WM_DPICHANGED: {
            const UINT dpi = HIWORD(wParam);
            // Scaled from the old density to the new one, so it must come before dpi_ changes: 300
            // pixels at 96 dpi become 450 at 144.
            sourceWidth_ = MulDiv(sourceWidth_, static_cast<int>(dpi), static_cast<int>(dpi_));
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Set before the window is resized, since resizing sends WM_SIZE, whose layout already
            // scales by it.
            dpi_ = dpi;
            SetWindowPos(form, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyDpi(dpi);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kDropRetryTimer) {
                // Timers repeat until they are killed. Stopping this one first makes it fire once,
                // and keeps it from firing again in a message loop that the retry itself may run.
                KillTimer(form, kDropRetryTimer);
                Guarded([this] {
                    // True asks for another attempt, which starts the timer anew.
                    if (drops_.Retry(*this)) {
                        RetryDropLater();
                    }
                });
            }
            return 0;
        // A pane hands Tab on as a control of a dialog does.
        case WM_NEXTDLGCTL: {
            // With a non-zero low word wParam is the window to focus. Otherwise it is a direction:
            // zero for the next tab stop, anything else for the previous one.
            const HWND next = LOWORD(lParam) != 0
                                  ? reinterpret_cast<HWND>(wParam)
                                  : GetNextDlgTabItem(form, GetFocus(), wParam != 0);
            SetFocus(next);
            return 0;
        }
        // The window is not destroyed here, only the message loop is told to end. A long command
        // that is still running holds the quit back until it is over.
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(form, message, wParam, lParam);
    }
}

LRESULT CALLBACK TForm1::PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR self) {
    auto* form = reinterpret_cast<TForm1*>(self);
    const bool source = window == form->Memo1;
    // The pane's own rules come first. The cases below see only the messages it leaves unanswered.
    if (const std::optional<LRESULT> answer = Pane(window).Answer(message, wParam, lParam)) {
        return *answer;
    }
    switch (message) {
        case WM_DROPFILES: {
            // Only the source pane takes files; it is also the only one created to accept them.
            if (!source) {
                break;
            }
            const DropHandle drop(reinterpret_cast<HDROP>(wParam));
            // Without a buffer the call gives the length without the closing NUL. A path of 8
            // characters gets a buffer of 9 and is cut back to 8. Index 0 means that the first
            // file of several is taken.
            const UINT length = DragQueryFileW(drop.get(), 0, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            DragQueryFileW(drop.get(), 0, path.data(), length + 1);
            path.resize(length);
            form->OpenDroppedFile(std::move(path));
            return 0;
        }
        case WM_CONTEXTMENU:
            form->ShowPaneMenu(window, lParam);
            return 0;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void TForm1::OpenDroppedFile(std::wstring path) {
    Guarded([&] {
        // True means that the drop could not be dealt with yet and is to be tried again after a
        // pause.
        if (drops_.Drop(*this, platform::Path(std::move(path)))) {
            RetryDropLater();
        }
    });
}

void TForm1::RetryDropLater() {
    // Setting a timer with an id already in use replaces it, so at most one retry is pending.
    SetTimer(form_.get(), kDropRetryTimer, static_cast<UINT>(commands::Drops::kRetryAfter.count()),
             nullptr);
}

MenuHandle TForm1::CreatePaneMenu(HWND pane) const {
    const MenuHandle system = SystemEditMenu();
    // The submenu belongs to the loaded menu, which is therefore held until the function ends,
    // after the last name has been read from it.
    const HMENU systemEntries = system ? GetSubMenu(system.get(), 0) : nullptr;
    MenuHandle menu(CreatePopupMenu());
    const Pane edit(pane);
    const commands::TextRange selection = edit.Selection();
    const bool selected = selection.from != selection.to;
    const bool writable = !edit.ReadOnly();
    for (const EditEntry& entry : kEditEntries) {
        if (entry.name == nullptr) {
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            continue;
        }
        bool enabled = true;
        // Commands that change the text need a writable pane. In a read-only pane with a selection
        // Copy and Select All are enabled, while Undo, Cut, Paste and Delete are grey.
        switch (entry.id) {
            case WM_UNDO:
                enabled = writable && edit.CanUndo();
                break;
            case WM_CUT:
            case WM_CLEAR:
                enabled = writable && selected;
                break;
            case WM_COPY:
                enabled = selected;
                break;
            case WM_PASTE:
                enabled = writable && IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
                break;
            // Select All, the one entry left, needs some text to select.
            default:
                enabled = !edit.Empty();
                break;
        }
        AppendMenuW(menu.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), entry.id,
                    SystemEntryName(systemEntries, entry.id, entry.name).c_str());
    }
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    // The reading option concerns the source alone, so the result pane's menu does not offer it.
    if (pane == Memo1) {
        AppendMenuW(menu.get(), MF_STRING | (extendedReading ? MF_CHECKED : MF_UNCHECKED),
                    kExtendedReadingEntry, Wide(commands::kExtendedReadingCaption).c_str());
    }
    AppendMenuW(menu.get(), MF_STRING, kTidyEntry, Wide(commands::kTidyEntryCaption).c_str());
    AppendMenuW(menu.get(), MF_STRING, kCheckLinksEntry,
                Wide(commands::kCheckLinksEntryCaption).c_str());
    return menu;
}

void TForm1::ShowPaneMenu(HWND pane, LPARAM at) {
    // The signed macros matter: on a monitor left of or above the primary one the coordinates are
    // negative. A pair of -1 stands for the keyboard.
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // From the keyboard: at the caret's line, in the pane.
    if (point.x == -1 && point.y == -1) {
        RECT rect{};
        GetWindowRect(pane, &rect);
        point = {rect.left + Px(8), rect.top + Px(8)};
    }
    SetFocus(pane);
    const MenuHandle menu = CreatePaneMenu(pane);
    // The choice comes back as the result, zero when the menu is dismissed, and no WM_COMMAND
    // reaches the form.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         point.x, point.y, 0, form_.get(), nullptr));
    switch (chosen) {
        case 0:
            break;
        case kExtendedReadingEntry:
            extendedReading = !extendedReading;
            break;
        case kTidyEntry:
            Guarded([this] { commands::Tidy(*this); });
            break;
        case kCheckLinksEntry:
            Guarded([this] { commands::CheckLinks(*this); });
            break;
        // Sent as it is with two zeros, this message would put the caret at the start instead of
        // selecting everything.
        case EM_SETSEL:
            Pane(pane).SelectAll();
            break;
        // The remaining ids are the edit messages themselves, so the number chosen is sent
        // straight to the pane.
        default:
            SendMessageW(pane, chosen, 0, 0);
            break;
    }
}

// This and the next two handlers let exceptions out; Handle() calls them through Guarded(), which
// reports them.
void TForm1::OpenFileBtnClick() {
    commands::Open(*this);
}

void TForm1::Button1Click() {
    commands::Convert(*this);
}

void TForm1::Button2Click() {
    commands::Save(*this);
}

std::string_view TForm1::SourceUtf8() {
    return Pane(Memo1).Utf8();
}

std::string_view TForm1::ResultUtf8() {
    return Pane(Memo2).Utf8();
}

std::size_t TForm1::SourceCapacity() {
    return text::kPaneCapacity;
}

std::size_t TForm1::ResultCapacity() {
    return text::kPaneCapacity;
}

// The present text goes along, so that SetSourceText() can ask whether the new one is the same.
std::unique_ptr<commands::NewText> TForm1::NewSourceText(std::size_t sizeHint) {
    const std::string_view old = SourceUtf8();
    return std::make_unique<PaneText>(documentMaker_, sizeHint, old.data(), old.size());
}

// No old text is passed: a new result is shown without asking whether it changed.
std::unique_ptr<commands::NewText> TForm1::NewResultText(std::size_t sizeHint) {
    return std::make_unique<PaneText>(documentMaker_, sizeHint, nullptr, 0);
}

void TForm1::SetSourceText(std::unique_ptr<commands::NewText> text) {
    // The cast is unchecked, so the text must be one that NewSourceText() made. When nothing has
    // changed, the pane keeps its document and no new one is shown.
    auto& made = static_cast<PaneText&>(*text);
    if (!made.Same()) {
        Pane(Memo1).ShowDocument(made.TakeDocument());
    }
}

void TForm1::SetResultText(std::unique_ptr<commands::NewText> text) {
    Pane(Memo2).ShowDocument(static_cast<PaneText&>(*text).TakeDocument());
}

void TForm1::ReplaceResultText(std::string_view utf8) {
    Pane(Memo2).ReplaceAll(utf8);
}

bool TForm1::AskTidy(commands::TidyDialog& dialog) {
    // The namespace is needed: inside the class the bare name would find this member and not the
    // free function.
    return winui::AskTidy(form_.get(), dialog);
}

void TForm1::ClearResult() {
    Pane(Memo2).SetText({});
}

// The index of the checked item is cast to the format, so the items must stand in the order of the
// enumeration's values. With none checked the answer is tfTxt.
playlist::TTargetFormat TForm1::Target() {
    for (int i = 0; i < 3; ++i) {
        if (Button_GetCheck(RadioItems[i]) == BST_CHECKED) {
            return static_cast<playlist::TTargetFormat>(i);
        }
    }
    return playlist::tfTxt;
}

void TForm1::ShowMessage(std::u16string_view text) {
    ShowNotice(form_.get(), text);
}

bool TForm1::AskYesNo(std::u16string_view text) {
    return winui::AskYesNo(form_.get(), text);
}

bool TForm1::RunLongTask(std::u16string_view label, const commands::LongWork& work,
                         const commands::LongTaskProgress* progress) {
    return winui::RunLongTask(form_.get(), label, work, progress);
}

std::optional<platform::Path> TForm1::ChooseSourceFile() {
    // A cancelled chooser gives no path, which is passed on as no path.
    if (std::optional<std::wstring> path = OpenDialog1.Execute(form_.get())) {
        return platform::Path(*path);
    }
    return std::nullopt;
}

std::optional<platform::Path> TForm1::ChooseResultFile(std::u16string_view filter) {
    // Set before each showing, because the filter comes from the caller. The dialog object itself
    // stays, and with it the last path and file type.
    SaveDialog1.filter = Wide(filter);
    SaveDialog1.defaultExt = Wide(commands::kSaveDefaultExtension);
    if (std::optional<std::wstring> path = SaveDialog1.Execute(form_.get())) {
        return platform::Path(*path);
    }
    return std::nullopt;
}

}  // namespace winui
