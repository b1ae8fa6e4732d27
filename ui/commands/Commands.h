#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Cancel.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/ExtendedReading.h"
#include "playlist/FormatExtensions.h"
#include "ui/commands/LongTask.h"

// What the window's commands do, once for every window: the order of their
// boxes, the notice, what a failure leaves in the panes. A window draws and
// forwards the user's actions; it offers the commands its panes, boxes and
// dialogs through commands::Window. Failures leave the commands as
// exceptions, for the window's application to show in its error box.

namespace commands {

class TidyDialog;

// A pane's whole new text, put together a piece at a time, on a command's
// worker thread too, while the pane goes on showing its old one.
class NewText {
  public:
    virtual ~NewText() = default;
    // Throws std::bad_alloc when the pane cannot take more.
    virtual void Append(std::string_view utf8) = 0;
    // A text that takes all its room at its first Append, and grows past it
    // only by copying the whole, wants to hear its size first: a conversion
    // then counts its result before it writes it.
    virtual bool WantsSize() const { return false; }
    // Before the first Append: the text will take `bytes`.
    virtual void ExpectSize(std::size_t bytes) { (void)bytes; }
    // After the last Append, on its thread: a text that takes its pieces in
    // behind the scenes has taken them all when this returns, so that the
    // window's thread never waits for it. Throws as Append does.
    virtual void Finish() {}
};

class Window {
  public:
    // The panes' texts as UTF-8, valid until the pane's text next changes.
    virtual std::string_view SourceUtf8() = 0;
    virtual std::string_view ResultUtf8() = 0;
    // The most UTF-16 units a pane takes in.
    virtual std::size_t SourceCapacity() = 0;
    virtual std::size_t ResultCapacity() = 0;

    // New texts with room for about `sizeHint` bytes. The source's is
    // compared with the source pane's text, which stays alone until it is set.
    virtual std::unique_ptr<NewText> NewSourceText(std::size_t sizeHint) = 0;
    virtual std::unique_ptr<NewText> NewResultText(std::size_t sizeHint) = 0;
    // The source pane, caret and scroll position included, stays as it is
    // when it already holds the text.
    virtual void SetSourceText(std::unique_ptr<NewText> text) = 0;
    virtual void SetResultText(std::unique_ptr<NewText> text) = 0;
    virtual void ClearResult() = 0;

    virtual playlist::TTargetFormat Target() = 0;
    virtual bool ExtendedReading() = 0;

    // The notice: no icon, one default OK button, the application's title.
    virtual void ShowMessage(std::u16string_view text) = 0;
    // A question with Yes and No, captioned as the notice: true for Yes. No
    // is the default, and Esc gives it.
    virtual bool AskYesNo(std::u16string_view text) = 0;
    // Runs `work` away from the window, which keeps painting while its input
    // and panes wait, with a busy indicator labelled `label` that offers
    // Cancel once the work takes a while. False when the work stopped at a
    // cancel; a cancel the work no longer takes leaves it to finish. The
    // work's own exception is rethrown on the window's thread. With
    // `progress`, the indicator counts the work's steps.
    virtual bool RunLongTask(std::u16string_view label, const LongWork& work,
                             const LongTaskProgress* progress = nullptr) = 0;
    // The system's file choosers; nothing when the user cancels. `filter`
    // holds pairs of display name and pattern separated by "|".
    virtual std::optional<platform::Path> ChooseSourceFile() = 0;
    virtual std::optional<platform::Path> ChooseResultFile(std::u16string_view filter) = 0;

    // The tidy dialog, modal over the window: true once the user accepted
    // it and dialog.Accept() agreed.
    virtual bool AskTidy(TidyDialog& dialog) = 0;
    // Replaces the result pane's text as one edit the user can undo.
    virtual void ReplaceResultText(std::string_view utf8) = 0;

  protected:
    ~Window() = default;
};

// The save dialog's file types and default extension.
inline constexpr std::u16string_view kSaveFilter = playlist::kSaveDialogFilter;
inline constexpr std::u16string_view kSaveDefaultExtension =
    playlist::kFormatPatterns[playlist::tfTxt];

// The window's fixed texts.
inline constexpr std::u16string_view kWindowCaption = u"直播源转换工具";
inline constexpr std::u16string_view kOpenCaption = u"打开源文件";
inline constexpr std::u16string_view kFormatCaption = u"转换格式";
inline constexpr std::u16string_view kFormatItems[] = {playlist::kFormatPatterns[playlist::tfTxt],
                                                       playlist::kFormatPatterns[playlist::tfM3u],
                                                       playlist::kFormatPatterns[playlist::tfDpl]};
inline constexpr std::u16string_view kConvertCaption = u"转换";
inline constexpr std::u16string_view kSaveCaption = u"保存";
inline constexpr std::u16string_view kCancelCaption = u"取消";
inline constexpr std::u16string_view kExtendedReadingCaption = u"扩展读取（M3U 属性、TXT 源）";

// Convert: the source pane's text into the chosen format, in the result pane.
void Convert(Window& window);
// Open: a chosen file's text into the source pane.
void Open(Window& window);
void OpenFile(Window& window, const platform::Path& path);
// Save: the result pane's text into a chosen file.
void Save(Window& window);
void SaveFile(Window& window, const platform::Path& path);

// What the extended reading left out or could not carry: channels left out
// with the lines of the first few, then a line for each kind with a count.
std::u16string ExtendedReadingReport(const playlist::ReadReport& report);

// The question after a save whose code page could not hold some characters:
// how many, on how many lines, and whether to save as UTF-8 instead.
std::u16string SubstitutesQuestion(const platform::Substitutes& lost, std::string_view codePage);

// A file's name as messages and lists show it.
std::u16string PathText(const platform::Path& path);

// The error box's text: a period is added unless the message ends in "." or
// a character sorting before it, such as ")".
std::u16string ErrorBoxText(std::u16string_view message);

// The caption of message boxes from the executable's file name: cut before
// its first ".", and `lower` (the system's lower case) after the first
// character.
template <typename Lower>
std::u16string ApplicationTitle(std::u16string_view fileName, Lower lower) {
    const std::u16string_view name = fileName.substr(0, fileName.find(u'.'));
    if (name.empty()) {
        return {};
    }
    std::u16string title(name.substr(0, 1));
    title.append(lower(name.substr(1)));
    return title;
}

}  // namespace commands
