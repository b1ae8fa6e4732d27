#pragma once

#include <QWidget>

#include "ui/commands/Drops.h"

class QAction;
class QFrame;

namespace commands::layout {
struct Arrangement;
}

namespace ui {

class TButton;
class TMemo;
class TOpenDialog;
class TRadioGroup;
class TSaveDialog;
class TSplitter;

// The tool's only window: the source pane on the left, the result pane on the
// right, and a top bar with the open button, the format choice, the convert
// and the save buttons.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The source pane's context menu entry for the extended reading.
    QAction* extendedReadingAction() const { return extendedReading_; }
    // Both panes' context menu entry that tidies the list.
    QAction* tidyAction() const { return tidy_; }

    QFrame* Panel1;
    TMemo* Memo1;
    TSplitter* Splitter1;
    TMemo* Memo2;
    TButton* Button1;
    TButton* OpenFileBtn;
    TOpenDialog* OpenDialog1;
    TRadioGroup* RadioGroup1;
    TButton* Button2;
    TSaveDialog* SaveDialog1;

    void OpenFileBtnClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

    // Brings a file's text into the source pane, as the open command does.
    void openSourceFile(const QString& path);
    // The same for a name in the system's bytes, such as the program's argument.
    void openSourcePath(const platform::Path& path);
    // Writes the result pane's text to a file, as the save command does.
    void saveResultFile(const QString& path);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void createComponents();
    void applyStoredLayout();
    void setStoredTabOrder();
    void connectHandlers();
    void openDroppedFile(const QString& path);
    void retryDropLater();
    void offerExtendedReading();
    void offerTidying();
    void tidyList();
    void describeForAssistiveTechnology();
    void alignControls();
    void arrange(const commands::layout::Arrangement& at);

    // Opt-in reading of real-world lists, from the source pane's context
    // menu: off at every start, never saved.
    QAction* extendedReading_ = nullptr;
    QAction* tidy_ = nullptr;
    commands::Drops drops_;
};

}  // namespace ui
