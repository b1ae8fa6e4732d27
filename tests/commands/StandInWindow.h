#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/commands/Commands.h"
#include "ui/commands/Tidy.h"

// What the commands ask of a window: the panes' texts, the format choice,
// the long task (cancelled at its first check when told), and the question,
// answered as told.
class StandInWindow : public commands::Window {
  public:
    explicit StandInWindow(std::string result) : result_(std::move(result)) {}

    bool answer = false;
    playlist::TTargetFormat target = playlist::tfTxt;
    bool extended = false;
    bool cancelled = false;
    // Whether the result's text asks for its size, and the size it was told.
    bool resultWantsSize = false;
    std::optional<std::size_t> expectedResultSize;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> notices;
    // The result pane while each notice showed.
    std::vector<std::string> resultWhileNoticed;
    std::string source;

    std::string_view SourceUtf8() override { return source; }
    std::string_view ResultUtf8() override { return result_; }
    std::size_t SourceCapacity() override { return std::size_t{1} << 20; }
    std::size_t ResultCapacity() override { return std::size_t{1} << 20; }
    std::unique_ptr<commands::NewText> NewSourceText(std::size_t) override {
        return std::make_unique<Text>();
    }
    std::unique_ptr<commands::NewText> NewResultText(std::size_t) override {
        auto text = std::make_unique<Text>();
        if (resultWantsSize) {
            text->expected = &expectedResultSize;
        }
        return text;
    }
    void SetSourceText(std::unique_ptr<commands::NewText> text) override {
        source = static_cast<Text&>(*text).utf8;
    }
    void SetResultText(std::unique_ptr<commands::NewText> text) override {
        result_ = static_cast<Text&>(*text).utf8;
    }
    void ClearResult() override { result_.clear(); }
    playlist::TTargetFormat Target() override { return target; }
    bool ExtendedReading() override { return extended; }
    void ShowMessage(std::u16string_view text) override {
        notices.emplace_back(text);
        resultWhileNoticed.push_back(result_);
    }
    bool AskYesNo(std::u16string_view text) override {
        questions.emplace_back(text);
        return answer;
    }
    bool RunLongTask(std::u16string_view, const commands::LongWork& work,
                     const commands::LongTaskProgress*) override {
        platform::CancelToken cancel;
        if (cancelled) {
            cancel.Cancel();
        }
        try {
            work(cancel);
        } catch (const platform::CancelledError&) {
            return false;
        }
        return true;
    }
    // Each choice of a file takes the next of these; none once they are used up.
    std::vector<platform::Path> sourceFiles;
    // What the user does in the tidy dialog; cancels it when not given.
    std::function<bool(commands::TidyDialog&)> tidy;
    // How many times the result pane was replaced as an edit to undo.
    int resultEdits = 0;

    std::optional<platform::Path> ChooseSourceFile() override {
        if (sourceFiles.empty()) {
            return std::nullopt;
        }
        platform::Path path = sourceFiles.front();
        sourceFiles.erase(sourceFiles.begin());
        return path;
    }
    std::optional<platform::Path> ChooseResultFile(std::u16string_view) override {
        return std::nullopt;
    }

    bool AskTidy(commands::TidyDialog& dialog) override { return tidy && tidy(dialog); }
    void ReplaceResultText(std::string_view utf8) override {
        result_ = utf8;
        ++resultEdits;
    }

  private:
    struct Text : commands::NewText {
        void Append(std::string_view piece) override { utf8 += piece; }
        bool WantsSize() const override { return expected != nullptr; }
        void ExpectSize(std::size_t bytes) override {
            EXPECT_TRUE(utf8.empty()) << "told its size after it was written to";
            *expected = bytes;
        }
        std::string utf8;
        std::optional<std::size_t>* expected = nullptr;
    };

    std::string result_;
};
