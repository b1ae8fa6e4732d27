/*
 * Builds the main window and turns its buttons, menu entries, drops and public calls into
 * commands. The handlers put a short-lived FormWindow around the form and pass it to a command,
 * which reads the panes, shows boxes and sets new text through it. The constructor's steps build
 * on each other: controls are made first, then laid out, chained, connected and named. Layout goes
 * through arrange(), fed with Memo1's present width, so a splitter move carries over into later
 * resizes. File names pass from QString to the system's bytes in localPathOf() and pathOf().
 */
#include "ui/qt/MainF.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTimer>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "ui/commands/Accessibility.h"
#include "ui/commands/Commands.h"
#include "ui/commands/FileNames.h"
#include "ui/commands/FormLayout.h"
#include "ui/commands/Links.h"
#include "ui/commands/Tidy.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/FileDialogs.h"
#include "ui/qt/LongTask.h"
#include "ui/qt/PaneFind.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"
#include "ui/qt/TSplitter.h"
#include "ui/qt/TidyDialog.h"

namespace ui {
namespace {

QString qstr(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// File names in the bytes the system knows them by: in the locale's
// character set, which Qt 6 leaves to UTF-8 (commands::LocalFileName).
std::optional<platform::Path> localPathOf(const QString& name) {
    // The result is empty when the name cannot be given in the system's character set;
    // newFilePath() tells the user so, while pathOf() falls back to Qt's encoding.
    const QByteArray utf8 = name.toUtf8();
    return commands::LocalFileName(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
        platform::SystemCodePage());
}

// Gives a path either way, so opening can go on to try the file even when localPathOf() has no
// answer for its name.
platform::Path pathOf(const QString& name) {
    return localPathOf(name).value_or(platform::Path(QFile::encodeName(name).toStdString()));
}

// The view borrows the bytes and is good only while their owner keeps them unchanged.
std::string_view viewOf(QByteArrayView bytes) {
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// The form's designed font where installed, the system's sans font otherwise;
// 11 pixels high at 96 dots per inch, given in points so it scales with the
// screen and the panes' editor takes it.
QFont formFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::families().contains(tahoma)
                     ? QFont(tahoma)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // 11 pixels at 96 dots per inch are 11 * 72 / 96 = 8.25 points, hence the fractional setter.
    font.setPointSizeF(8.25);
    return font;
}

void place(QWidget* widget, const commands::layout::Box& box) {
    widget->setGeometry(box.left, box.top, box.width, box.height);
}

// A pane's next text, built in the editor's own document.
class FormText : public commands::NewText {
  public:
    explicit FormText(PaneText text) : text(std::move(text)) {}
    void Append(std::string_view utf8) override { text.append(utf8); }
    bool WantsSize() const override { return true; }
    void ExpectSize(std::size_t bytes) override { text.expect(bytes); }
    void Finish() override { text.finish(); }

    PaneText text;
};

// The cast holds because NewSourceText() and NewResultText() make nothing but FormText; a text of
// another kind handed to this window would be undefined behaviour. The caller moves the PaneText
// out, so the object behind the pointer is spent afterwards.
PaneText&& paneText(std::unique_ptr<commands::NewText>& text) {
    return std::move(static_cast<FormText&>(*text).text);
}

// What the commands see of the form.
class FormWindow : public commands::Window {
  public:
    // Keeps only a reference to the form, so making one for each command costs next to nothing,
    // but it must not outlive the form.
    explicit FormWindow(TForm1& form) : form_(form) {}

    std::string_view SourceUtf8() override { return viewOf(form_.Memo1->utf8()); }
    std::string_view ResultUtf8() override { return viewOf(form_.Memo2->utf8()); }
    std::size_t SourceCapacity() override { return capacityOf(*form_.Memo1); }
    std::size_t ResultCapacity() override { return capacityOf(*form_.Memo2); }
    std::unique_ptr<commands::NewText> NewSourceText(std::size_t sizeHint) override {
        // The comparing builder belongs with setTextUnlessSame() in SetSourceText(). The result
        // pane has the plain pair, newText() and setText(), so keep the two pairs apart.
        return std::make_unique<FormText>(form_.Memo1->newTextComparedWithCurrent(sizeHint));
    }
    std::unique_ptr<commands::NewText> NewResultText(std::size_t sizeHint) override {
        return std::make_unique<FormText>(form_.Memo2->newText(sizeHint));
    }
    void SetSourceText(std::unique_ptr<commands::NewText> text) override {
        form_.Memo1->setTextUnlessSame(paneText(text));
    }
    void SetResultText(std::unique_ptr<commands::NewText> text) override {
        form_.Memo2->setText(paneText(text));
    }
    void ClearResult() override { form_.Memo2->clear(); }
    playlist::TTargetFormat Target() override {
        // The item's index is cast straight to the enum, so the order of kFormatItems must follow
        // TTargetFormat. applyStoredLayout() selects item 0, which gives the first conversion a
        // choice to read.
        return static_cast<playlist::TTargetFormat>(form_.RadioGroup1->itemIndex());
    }
    bool ExtendedReading() override { return form_.extendedReadingAction()->isChecked(); }
    void ShowMessage(std::u16string_view text) override { showMessage(&form_, qstr(text)); }
    bool AskYesNo(std::u16string_view text) override { return askYesNo(&form_, qstr(text)); }
    bool RunLongTask(std::u16string_view label, const commands::LongWork& work,
                     const commands::LongTaskProgress* progress) override {
        return runLongTask(&form_, label, work, progress);
    }
    std::optional<platform::Path> ChooseSourceFile() override {
        if (!form_.OpenDialog1->execute()) {
            return std::nullopt;
        }
        return pathOf(form_.OpenDialog1->fileName);
    }
    std::optional<platform::Path> ChooseResultFile(std::u16string_view filter) override {
        // The filter comes with each call, so it has to be set before the dialog runs; otherwise
        // the one from the previous save would still be there.
        form_.SaveDialog1->filter = qstr(filter);
        if (!form_.SaveDialog1->execute()) {
            return std::nullopt;
        }
        return newFilePath(form_.SaveDialog1->fileName);
    }
    bool AskTidy(commands::TidyDialog& tidy) override {
        TidyDialog dialog(tidy, &form_);
        // Closing the dialog in any way but accepting it counts as a no.
        return dialog.exec() == QDialog::Accepted;
    }
    void ReplaceResultText(std::string_view utf8) override {
        form_.Memo2->replaceText(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }

  private:
    // Used for a file about to be written, where a name in some other encoding would create a
    // differently named file. The user is told, and the empty result then looks to the caller like
    // a cancelled dialog.
    std::optional<platform::Path> newFilePath(const QString& name) {
        std::optional<platform::Path> path = localPathOf(name);
        if (!path) {
            // QString holds UTF-16 code units of the same size as char16_t, so the view can lie
            // over its own data. It stays valid because name outlives the call.
            const std::u16string_view text(reinterpret_cast<const char16_t*>(name.utf16()),
                                           static_cast<std::size_t>(name.size()));
            ShowMessage(commands::UnrepresentableNameText(text, platform::SystemCodePage()));
        }
        return path;
    }

    static std::size_t capacityOf(const TMemo& pane) {
        return static_cast<std::size_t>(pane.capacity());
    }

    TForm1& form_;
};

// Ties the controls of the shared accessibility table to this form's widgets. The switch has no
// default label, so a compiler can warn when the enum gains a control that has no case here.
QWidget* controlOf(TForm1& form, commands::Control control) {
    switch (control) {
        case commands::Control::Form:
            return &form;
        case commands::Control::SourcePane:
            return form.Memo1;
        case commands::Control::ResultPane:
            return form.Memo2;
        case commands::Control::FormatChoice:
            return form.RadioGroup1;
        case commands::Control::OpenButton:
            return form.OpenFileBtn;
        case commands::Control::ConvertButton:
            return form.Button1;
        case commands::Control::SaveButton:
            return form.Button2;
    }
    // Reached only by a value outside the enum.
    return &form;
}

QAccessible::Role qtRole(commands::AccessibleRole role) {
    switch (role) {
        case commands::AccessibleRole::Window:
            return QAccessible::Window;
        case commands::AccessibleRole::Text:
            return QAccessible::EditableText;
        case commands::AccessibleRole::Grouping:
            return QAccessible::Grouping;
        case commands::AccessibleRole::PushButton:
            return QAccessible::Button;
    }
    // Reached only by a value outside the enum; it gives the role Qt uses for a plain widget.
    return QAccessible::Client;
}

// Qt takes a plain widget for a client area, a "filler" to a screen reader,
// even when it is a top window; the form is the window the table says. The
// other controls' own roles are already those of the table.
QAccessibleInterface* formInterface(const QString& className, QObject* object) {
    auto* form = qobject_cast<TForm1*>(object);
    // Qt asks the factories again for each class up an object's inheritance chain. Only the round
    // that names TForm1 itself is answered, and null passes the question on to other factories.
    if (form == nullptr || className != QLatin1String(TForm1::staticMetaObject.className())) {
        return nullptr;
    }
    return new QAccessibleWidget(form,
                                 qtRole(commands::AccessibleOf(commands::Control::Form).role));
}

void installFormAccessibility() {
    // The initialiser of a local static runs once, so further forms do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&formInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace

// createComponents() must come first, since every later step dereferences the controls and a
// resize runs alignControls(), which places them.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    createComponents();
    applyStoredLayout();
    setStoredTabOrder();
    connectHandlers();
    offerExtendedReading();
    offerListCommands();
    describeForAssistiveTechnology();
    new PaneFind(this, Memo1, Memo2);
}

void TForm1::createComponents() {
    Panel1 = new QFrame(this);
    Memo1 = new TMemo(this);
    // The splitter is given Memo1, so the pane has to exist by now. Creation order also decides
    // how siblings stack at first.
    Splitter1 = new TSplitter(Memo1, this);
    Memo2 = new TMemo(this);
    Button1 = new TButton(qstr(commands::kConvertCaption), Panel1);
    OpenFileBtn = new TButton(qstr(commands::kOpenCaption), Panel1);
    OpenDialog1 = new TOpenDialog(this);
    QStringList formats;
    for (const std::u16string_view item : commands::kFormatItems) {
        formats += qstr(item);
    }
    RadioGroup1 = new TRadioGroup(qstr(commands::kFormatCaption), 5, formats, Panel1);
    Button2 = new TButton(qstr(commands::kSaveCaption), Panel1);
    SaveDialog1 = new TSaveDialog(this);
}

void TForm1::applyStoredLayout() {
    setWindowTitle(qstr(commands::kWindowCaption));
    setFont(formFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    using namespace commands::layout;
    // These two keep their place whatever the window's size, so they are placed once here and
    // arrange() leaves them alone.
    place(OpenFileBtn, kOpenButton);
    place(RadioGroup1, kFormatGroup);
    RadioGroup1->setItemIndex(0);
    // The designed source width is given here once. Later calls start from Memo1's own width, so
    // this has to run before the resizing below can lead to alignControls().
    arrange(Arrange(kClientWidth, kClientHeight, kSourceWidth));
    Memo1->acceptFileDrops();

    SaveDialog1->defaultExt = qstr(commands::kSaveDefaultExtension);

    resize(kClientWidth, kClientHeight);
    // There may be no primary screen; then the window keeps its designed size and its position is
    // left to the system. Otherwise it is centred in the area that panels and docks leave free.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
}

// The panel comes first and Button1 first within it, so the window starts
// with the focus on Button1.
void TForm1::setStoredTabOrder() {
    // Each call puts its second widget right after its first, so the chain is built front to back
    // and a new control must be spliced in at its place. The three radio buttons are named one by
    // one, so a change to kFormatItems needs a change here.
    QWidget::setTabOrder(Button1, OpenFileBtn);
    QWidget::setTabOrder(OpenFileBtn, RadioGroup1->item(0));
    QWidget::setTabOrder(RadioGroup1->item(0), RadioGroup1->item(1));
    QWidget::setTabOrder(RadioGroup1->item(1), RadioGroup1->item(2));
    QWidget::setTabOrder(RadioGroup1->item(2), Button2);
    // The pane's inner editor is the widget chained, not the TMemo around it.
    QWidget::setTabOrder(Button2, Memo1->editor());
    QWidget::setTabOrder(Memo1->editor(), Memo2->editor());
    Button1->setFocus();
}

void TForm1::connectHandlers() {
    TApplication* app = Application();
    connect(OpenFileBtn, &QPushButton::clicked, this,
            app->guard(this, &TForm1::OpenFileBtnClick, OpenFileBtn));
    connect(Button1, &QPushButton::clicked, this, app->guard(this, &TForm1::Button1Click, Button1));
    connect(Button2, &QPushButton::clicked, this, app->guard(this, &TForm1::Button2Click, Button2));
    // alignControls() reads Memo1's width, so a moved splitter needs the same rearrangement as a
    // resized window.
    connect(Splitter1, &TSplitter::moved, this, &TForm1::alignControls);
    // Queued, so the drop has finished before a box may come up.
    connect(
        Memo1, &TMemo::fileDropped, this,
        [this](const QString& path) { Application()->guarded([&] { openDroppedFile(path); })(); },
        Qt::QueuedConnection);
}

// Drop() returns true when it wants another try. What it has to remember until then is in drops_,
// a member, because this FormWindow is gone when the function returns.
void TForm1::openDroppedFile(const QString& path) {
    FormWindow window(*this);
    if (drops_.Drop(window, pathOf(path))) {
        retryDropLater();
    }
}

// Each try arms at most one further single shot, so the event loop runs between tries. With the
// form as context, a pending shot is dropped when the form is destroyed.
void TForm1::retryDropLater() {
    QTimer::singleShot(commands::Drops::kRetryAfter, this, Application()->guarded([this] {
        FormWindow window(*this);
        if (drops_.Retry(window)) {
            retryDropLater();
        }
    }));
}

// The check mark is the only place the setting is kept: FormWindow::ExtendedReading() reads it
// each time a command asks.
void TForm1::offerExtendedReading() {
    extendedReading_ = new QAction(qstr(commands::kExtendedReadingCaption), this);
    extendedReading_->setCheckable(true);
    Memo1->addContextAction(extendedReading_);
}

// Opt-in commands on whole lists, in both panes' menus.
void TForm1::offerListCommands() {
    tidy_ = new QAction(qstr(commands::kTidyEntryCaption), this);
    connect(tidy_, &QAction::triggered, this, Application()->guarded([this] { tidyList(); }));
    checkLinks_ = new QAction(qstr(commands::kCheckLinksEntryCaption), this);
    connect(checkLinks_, &QAction::triggered, this,
            Application()->guarded([this] { checkLinks(); }));
    // Both menus share the same two actions, so the handlers cannot tell which pane's menu was
    // used; the commands get the whole window instead.
    for (TMemo* pane : {Memo1, Memo2}) {
        pane->addContextAction(tidy_);
        pane->addContextAction(checkLinks_);
    }
}

void TForm1::tidyList() {
    FormWindow window(*this);
    commands::Tidy(window);
}

void TForm1::checkLinks() {
    FormWindow window(*this);
    commands::CheckLinks(window);
}

// Both panes are plain text to a screen reader; names tell them apart. The
// table is the Windows window's too.
void TForm1::describeForAssistiveTechnology() {
    // Comes before the naming below, so that an interface asked for from then on is already made
    // by formInterface().
    installFormAccessibility();
    // The table drives the naming. An entry whose control has no case in controlOf() would end up
    // on the form and overwrite the form's own name.
    for (const commands::AccessibleControl& c : commands::kAccessibleControls) {
        QWidget* control = controlOf(*this, c.control);
        if (auto* pane = qobject_cast<TMemo*>(control)) {
            pane->setAccessibleText(qstr(c.name), qstr(c.description));
        } else {
            control->setAccessibleName(qstr(c.name));
            control->setAccessibleDescription(qstr(c.description));
        }
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    alignControls();
}

void TForm1::alignControls() {
    // The width Memo1 gets from this call is the input of the next one, so the panes' division is
    // kept in the widget itself and nowhere else.
    arrange(commands::layout::Arrange(width(), height(), Memo1->width()));
}

void TForm1::arrange(const commands::layout::Arrangement& at) {
    place(Panel1, at.panel);
    place(Button1, at.convertButton);
    place(Button2, at.saveButton);
    // The right-hand buttons slide over the format choice on a narrow window.
    Button1->raise();
    // Raised second, the save button also lies above the convert button should the two overlap.
    Button2->raise();
    place(Memo1, at.source);
    place(Splitter1, at.splitter);
    place(Memo2, at.result);
}

void TForm1::OpenFileBtnClick(QObject*) {
    FormWindow window(*this);
    commands::Open(window);
}

// For names that are QStrings already; pathOf() turns them into the system's bytes.
void TForm1::openSourceFile(const QString& path) {
    openSourcePath(pathOf(path));
}

// The bytes are used as they are. A detour through QString could change a name that is not valid
// in the locale's encoding, and the file would not be found.
void TForm1::openSourcePath(const platform::Path& path) {
    FormWindow window(*this);
    commands::OpenFile(window, path);
}

void TForm1::Button1Click(QObject*) {
    FormWindow window(*this);
    commands::Convert(window);
}

void TForm1::Button2Click(QObject*) {
    FormWindow window(*this);
    commands::Save(window);
}

// Writes without the save dialog, so the name is converted by pathOf() rather than checked by
// newFilePath().
void TForm1::saveResultFile(const QString& path) {
    FormWindow window(*this);
    commands::SaveFile(window, pathOf(path));
}

}  // namespace ui
