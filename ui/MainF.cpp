#include "ui/MainF.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <string_view>

#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/SaveFile.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/TApplication.h"
#include "ui/TMemo.h"
#include "ui/TRadioGroup.h"
#include "ui/TSplitter.h"

namespace ui {
namespace {

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QStringView ViewOf(std::u16string_view text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

// The form's designed font where installed, the system's sans font otherwise;
// 11 pixels high at 96 dots per inch, given in points so it scales with the
// screen and the panes' editor takes it.
QFont FormFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::families().contains(tahoma)
                     ? QFont(tahoma)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    return font;
}

constexpr int kPanelHeight = 57;
constexpr int kSplitterWidth = 5;
// Distances of the convert and save buttons' right sides from the panel's.
constexpr int kButton1RightGap = 103;
constexpr int kButton2RightGap = 7;

const QString kSaveFilter = QStringLiteral("*.txt|*.txt|*.tv|*.tv|*.m3u|*.m3u|*.dpl|*.dpl");

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    CreateComponents();
    ApplyStoredLayout();
    SetTabOrder();
    ConnectHandlers();
    AcceptFileDrops();
}

void TForm1::CreateComponents() {
    Panel1 = new QFrame(this);
    Memo1 = new TMemo(this);
    Splitter1 = new TSplitter(Memo1, this);
    Memo2 = new TMemo(this);
    Button1 = new QPushButton(QStringLiteral("转换"), Panel1);
    OpenFileBtn = new QPushButton(QStringLiteral("打开源文件"), Panel1);
    OpenDialog1 = new TOpenDialog(this);
    RadioGroup1 = new TRadioGroup(
        QStringLiteral("转换格式"), 5,
        {QStringLiteral("*.txt"), QStringLiteral("*.m3u"), QStringLiteral("*.dpl")}, Panel1);
    Button2 = new QPushButton(QStringLiteral("保存"), Panel1);
    SaveDialog1 = new TSaveDialog(this);
}

void TForm1::ApplyStoredLayout() {
    setWindowTitle(QStringLiteral("直播源转换工具"));
    setFont(FormFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, 657, kPanelHeight);
    OpenFileBtn->setGeometry(16, 10, 75, 25);
    RadioGroup1->setGeometry(141, 10, 316, 39);
    RadioGroup1->SetItemIndex(0);
    Button1->setGeometry(479, 10, 75, 25);
    Button2->setGeometry(575, 10, 75, 25);
    for (QPushButton* button : {Button1, OpenFileBtn, Button2}) {
        button->setAutoDefault(false);
    }

    Memo1->setGeometry(0, kPanelHeight, 321, 429);
    Splitter1->setGeometry(321, kPanelHeight, kSplitterWidth, 429);
    Memo2->setGeometry(326, kPanelHeight, 331, 429);

    SaveDialog1->DefaultExt = QStringLiteral("*.txt");

    resize(657, 486);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
}

void TForm1::SetTabOrder() {
    QWidget::setTabOrder(Button1, OpenFileBtn);
    QWidget::setTabOrder(OpenFileBtn, RadioGroup1->Item(0));
    QWidget::setTabOrder(RadioGroup1->Item(0), RadioGroup1->Item(1));
    QWidget::setTabOrder(RadioGroup1->Item(1), RadioGroup1->Item(2));
    QWidget::setTabOrder(RadioGroup1->Item(2), Button2);
    QWidget::setTabOrder(Button2, Memo1->Editor());
    QWidget::setTabOrder(Memo1->Editor(), Memo2->Editor());
}

void TForm1::ConnectHandlers() {
    TApplication* app = Application();
    connect(OpenFileBtn, &QPushButton::clicked, this,
            app->Guard(this, &TForm1::OpenFileBtnClick, OpenFileBtn));
    connect(Button1, &QPushButton::clicked, this, app->Guard(this, &TForm1::Button1Click, Button1));
    connect(Button2, &QPushButton::clicked, this, app->Guard(this, &TForm1::Button2Click, Button2));
    connect(Splitter1, &TSplitter::Moved, this, &TForm1::AlignControls);
}

void TForm1::AcceptFileDrops() {
    Memo1->Editor()->setAcceptDrops(true);
    Memo1->Editor()->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(Memo1->Editor())) {
        area->viewport()->installEventFilter(this);
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignControls();
}

// The panel spans the top; the source pane keeps its width on the left, the
// splitter follows it and the result pane takes the rest.
void TForm1::AlignControls() {
    const int w = width();
    const int paneHeight = std::max(0, height() - kPanelHeight);
    Panel1->setGeometry(0, 0, w, kPanelHeight);
    Button1->move(w - kButton1RightGap - Button1->width(), Button1->y());
    Button2->move(w - kButton2RightGap - Button2->width(), Button2->y());
    // The right-hand buttons slide over the format choice on a narrow window.
    Button1->raise();
    Button2->raise();

    const int memo1Width = Memo1->width();
    Memo1->setGeometry(0, kPanelHeight, memo1Width, paneHeight);
    Splitter1->setGeometry(memo1Width, kPanelHeight, kSplitterWidth, paneHeight);
    const int memo2Left = memo1Width + kSplitterWidth;
    Memo2->setGeometry(memo2Left, kPanelHeight, std::max(0, w - memo2Left), paneHeight);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.size() == 1 && urls.first().isLocalFile()) {
            drop->acceptProposedAction();
            if (type == QEvent::Drop) {
                const QString path = urls.first().toLocalFile();
                // Let the drop finish before a dialog may come up.
                QMetaObject::invokeMethod(
                    this, Application()->Guarded([this, path] { OpenSourceFile(path); }),
                    Qt::QueuedConnection);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::OpenFileBtnClick(QObject*) {
    if (!OpenDialog1->Execute()) {
        return;
    }
    OpenSourceFile(OpenDialog1->FileName);
}

void TForm1::OpenSourceFile(const QString& path) {
    // No character takes more than four bytes in any code page read here.
    const qsizetype capacity = Memo1->Capacity();
    const auto maxBytes = static_cast<std::size_t>(capacity) * 4 + 4;
    const std::string bytes =
        platform::ReadFileBytes(QFile::encodeName(path).toStdString(), maxBytes);
    const std::u16string text = platform::TextFromFileBytes(bytes, platform::SystemCodePage());
    if (static_cast<qsizetype>(text.size()) > capacity) {
        throw platform::EMemoCapacityError();
    }
    const QStringView paneText = ViewOf(text);
    if (Memo1->Text() != paneText) {
        Memo1->SetText(paneText);
    }
}

void TForm1::Button1Click(QObject*) {
    playlist::TStringList result;
    const QString source = Memo1->Text();
    Memo2->Clear();
    // The result pane shows what was converted on every path, failure included.
    const auto fillResult = qScopeGuard([&] { Memo2->SetLines(result); });
    const auto target = static_cast<playlist::TTargetFormat>(RadioGroup1->ItemIndex());
    if (playlist::ConvertPlaylist(View(source), target, result)) {
        ShowMessage(this, ViewOf(playlist::kNoConversionNotice).toString());
    }
}

void TForm1::Button2Click(QObject*) {
    SaveDialog1->Filter = kSaveFilter;
    if (!SaveDialog1->Execute()) {
        return;
    }
    SaveResultFile(SaveDialog1->FileName);
}

void TForm1::SaveResultFile(const QString& path) {
    const QString text = Memo2->Text();
    platform::SaveFileBytes(path,
                            platform::FileBytesFromText(View(text), platform::SystemCodePage()));
}

}  // namespace ui
