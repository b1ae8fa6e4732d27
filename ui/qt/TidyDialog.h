#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace commands {
class TidyDialog;
}

namespace ui {

// The tidy dialog: files to merge, the groups to keep, deduplication,
// sorting and rename rules. Modal; 确定 hands the choices to the commands,
// which keep it open while one is wrong.
class TidyDialog : public QDialog {
    Q_OBJECT

  public:
    TidyDialog(commands::TidyDialog& tidy, QWidget* owner);

    void accept() override;

    QListWidget* files;
    QPushButton* addFiles;
    QPushButton* removeFile;
    QListWidget* groups;
    QComboBox* dedupe;
    QComboBox* sort;
    QCheckBox* groupsByName;
    QPlainTextEdit* renameRules;
    QCheckBox* nameFromTvgName;
    QCheckBox* ignoreCase;
    QPushButton* ok;
    QPushButton* cancel;

  private:
    void addFilesClick();
    void removeFileClick();
    void showLists();
    void keepChecks();

    commands::TidyDialog& tidy_;
};

}  // namespace ui
