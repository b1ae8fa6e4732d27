/*
 * Checks the wording of the menus, file dialogs and boxes that Qt draws around a TForm1 when the
 * locale is zh_CN. main makes the locale first and hands its skip reason to the test object; init
 * turns a non-empty reason into a skip, otherwise it shows a fresh form that cleanup destroys.
 * Tests that open something modal create a ModalWatcher before the click, because the click
 * returns only once the dialog has closed, and then compare what was recorded.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <string>

#include "ModalWatcher.h"
#include "WindowTestMain.h"
#include "support/ScopedLocale.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;

namespace {

// Captions are cut at the tab that precedes a shortcut, so "撤消(&U)\tCtrl+Z" is compared as
// "撤消(&U)". The & marks stay, because they are part of the translation.
QStringList entriesOf(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            entries.append(action->text().section(u'\t', 0, 0));
        }
    }
    return entries;
}

}  // namespace

// In a Chinese locale what Qt itself shows is in Chinese, the window's own
// captions as they always were.
class QtTranslationsTest : public QObject {
    Q_OBJECT

  public:
    explicit QtTranslationsTest(std::string skipReason) : skipReason_(std::move(skipReason)) {}

  private slots:
    void init() {
        // QSKIP returns from init, so no form exists for a skipped test; cleanup's reset does
        // nothing on an empty pointer.
        if (!skipReason_.empty()) {
            QSKIP(skipReason_.c_str());
        }
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // Qt's catalog writes "undo" in its older form, 撤消.
    void paneContextMenus() {
        // The caller owns the menu, so it has to be held and deleted here.
        const std::unique_ptr<QMenu> source(form_->Memo1->createContextMenu());
        QCOMPARE(entriesOf(*source),
                 (QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除",
                              "全选", form_->extendedReadingAction()->text(),
                              form_->tidyAction()->text()}));
        QCOMPARE(form_->extendedReadingAction()->text(),
                 QStringLiteral("扩展读取（M3U 属性、TXT 源）"));
    }

    void fileDialogButtons_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("open") << false << QStringList{"打开(&O)", "取消"};
        QTest::newRow("save") << true << QStringList{"保存(&S)", "取消"};
    }
    void fileDialogButtons() {
        QFETCH(bool, save);
        QFETCH(QStringList, buttons);
        form_->Memo2->setText(u"x");
        ModalWatcher watcher;
        QStringList shown;
        // Runs while mouseClick below is still waiting, so it has to be queued before the click.
        // It looks for a QDialogButtonBox, which only Qt's own widget dialog contains.
        watcher.fileDialogAnswers.push_back([&shown](QFileDialog& dialog) {
            for (const QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons()) {
                shown.append(button->text());
            }
            // Ends the dialog without choosing a file; the click can then return.
            dialog.reject();
        });
        QTest::mouseClick(save ? form_->Button2 : form_->OpenFileBtn, Qt::LeftButton);
        QCOMPARE(watcher.fileDialogsSeen, 1);
        QCOMPARE(shown, buttons);
    }

    // The notice's button is Qt's standard one, in the user's language.
    void noticeButton() {
        // An M3U source with item 1 chosen needs no conversion, which is what brings up the
        // notice.
        form_->Memo1->setText(QStringLiteral("#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n"));
        form_->RadioGroup1->item(1)->click();
        ModalWatcher watcher;
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("不需要转换！"));
        QCOMPARE(watcher.boxes.front().buttons, QStringList{"确定"});
    }

    void errorBoxButton() {
        ModalWatcher watcher;
        // Passed without a full stop, shown with one.
        Application()->showException(QStringLiteral("Stream write error"));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().buttons, QStringList{"确定"});
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("Stream write error."));
    }

  private:
    std::string skipReason_;
    std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
    // A local of main, so it outlives the whole run.
    const ScopedLocale locale("zh_CN", "UTF-8");
    return runWindowTest<QtTranslationsTest>(argc, argv, locale.SkipReason());
}

#include "qt_translations_test.moc"
