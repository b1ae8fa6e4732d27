#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/commands/Commands.h"
#include "ui/commands/Drops.h"
#include "ui/win32/Accessibility.h"
#include "ui/win32/FileDialogs.h"
#include "ui/win32/Find.h"
#include "ui/win32/Handles.h"
#include "ui/win32/Splitter.h"

namespace winui {

// The tool's only window, from the system's own controls: the source pane on
// the left, the result pane on the right, and a top bar with the open
// button, the format choice, the convert and the save buttons. The commands
// decide what happens; the form draws and forwards the user's actions.
class TForm1 : public commands::Window {
  public:
    // Created hidden, sized and centred for the monitor it will show on.
    TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const noexcept { return form_.get(); }
    // The window of each control the form's table of names describes.
    HWND ControlOf(commands::Control control) const noexcept;
    void Show(int showCommand);

    // Handles the keys that make the form behave as a dialog: Tab and the
    // arrows move the focus, Enter and Space press a focused button. False
    // when the message is left to the caller.
    bool PreTranslate(MSG& message);

    HWND Panel1 = nullptr;
    HWND Memo1 = nullptr;
    HWND Memo2 = nullptr;
    HWND Button1 = nullptr;
    HWND OpenFileBtn = nullptr;
    HWND RadioGroup1 = nullptr;
    HWND RadioItems[3] = {};
    HWND Button2 = nullptr;

    void OpenFileBtnClick();
    void Button1Click();
    void Button2Click();

    // The source pane's context menu entry for the extended reading: off at
    // every start, never saved.
    bool extendedReading = false;
    // A pane's context menu, as the pane shows it; the caller owns it.
    MenuHandle CreatePaneMenu(HWND pane) const;

    // commands::Window
    std::string_view SourceUtf8() override;
    std::string_view ResultUtf8() override;
    std::size_t SourceCapacity() override;
    std::size_t ResultCapacity() override;
    std::unique_ptr<commands::NewText> NewSourceText(std::size_t sizeHint) override;
    std::unique_ptr<commands::NewText> NewResultText(std::size_t sizeHint) override;
    void SetSourceText(std::unique_ptr<commands::NewText> text) override;
    void SetResultText(std::unique_ptr<commands::NewText> text) override;
    void ClearResult() override;
    playlist::TTargetFormat Target() override;
    bool ExtendedReading() override { return extendedReading; }
    void ShowMessage(std::u16string_view text) override;
    bool AskYesNo(std::u16string_view text) override;
    bool RunLongTask(std::u16string_view label, const commands::LongWork& work,
                     const commands::LongTaskProgress* progress) override;
    std::optional<platform::Path> ChooseSourceFile() override;
    std::optional<platform::Path> ChooseResultFile(std::u16string_view filter) override;
    bool AskTidy(commands::TidyDialog& dialog) override;
    void ReplaceResultText(std::string_view utf8) override;

  private:
    template <typename T>
    friend LRESULT CALLBACK ObjectProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateComponents();
    void DescribeForAssistiveTechnology();
    void ApplyDpi(UINT dpi);
    void AlignControls();
    int Px(int designed) const noexcept;
    void OpenDroppedFile(std::wstring path);
    void RetryDropLater();
    void ShowPaneMenu(HWND pane, LPARAM at);

    UINT dpi_ = 96;
    // The source pane's width in the window's pixels: the splitter sets it.
    int sourceWidth_ = 0;
    // Makes the panes' new texts into the editor component's documents.
    HWND documentMaker_ = nullptr;
    commands::Drops drops_;
    FileDialog OpenDialog1{false};
    FileDialog SaveDialog1{true};
    FontHandle font_;
    WindowHandle form_;
    std::unique_ptr<Splitter> Splitter1;
    std::unique_ptr<PaneFind> find_;
    // Last, so it takes its annotations back while the controls still live.
    std::unique_ptr<AccessibleAnnotations> annotations_;
};

}  // namespace winui
