#pragma once

#include <QAbstractItemView>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QTest>
#include <filesystem>
#include <system_error>

#include <functional>
#include <memory>

#include "ModalWatcher.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TButton.h"

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Answers a file dialog by typing a name and accepting, optionally after
// choosing a file type; notes what the dialog offered first.
struct Choice {
    explicit Choice(QString p, QString t = {}) : path(std::move(p)), type(std::move(t)) {}

    QString path;
    QString type;
    QString offeredType;
    QStringList offeredTypes;
    QStringList offeredFiles;

    std::function<void(QFileDialog&)> Answer() {
        return [this](QFileDialog& dialog) {
            offeredType = dialog.selectedNameFilter();
            offeredTypes = dialog.nameFilters();
            offeredFiles = dialog.selectedFiles();
            if (!type.isEmpty()) {
                dialog.selectNameFilter(type);
            }
            // As typed into the name box: selectFile() leaves a focused box as
            // it is, and a typed name replaces any file selected in the list.
            auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameBox != nullptr);
            for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
                view->clearSelection();
            }
            nameBox->setText(path);
            static_cast<QDialog&>(dialog).accept();
        };
    }
};

// A shown form and a fresh folder per test; the file commands run through
// their dialogs, answered as a person would.
class FileCommandsFixture {
  protected:
    std::unique_ptr<ui::TForm1> form;
    std::unique_ptr<QTemporaryDir> dir;

    QString Path(const QString& name) const { return dir->filePath(name); }

    void Open(ModalWatcher& watcher, Choice& choice) {
        watcher.fileDialogAnswers.push_back(choice.Answer());
        QTest::mouseClick(form->OpenFileBtn, Qt::LeftButton);
    }
    void Save(ModalWatcher& watcher, Choice& choice) {
        watcher.fileDialogAnswers.push_back(choice.Answer());
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    }

    void SetUp() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        form = std::make_unique<ui::TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() {
        form.reset();
        // By its bytes: Qt 6 takes every name as UTF-8 and leaves behind the
        // files a test named in another character set.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir->path()).toStdString(), ignored);
        dir.reset();
    }
};
