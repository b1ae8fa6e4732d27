#include "ui/MainF.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/PaneFile.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertText.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/LongTask.h"
#include "ui/TApplication.h"
#include "ui/TButton.h"
#include "ui/TMemo.h"
#include "ui/TRadioGroup.h"
#include "ui/TSplitter.h"

namespace ui {
namespace {

QStringView viewOf(std::u16string_view text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

// File names as Qt hands them over, in the bytes the system knows them by.
platform::Path pathOf(const QString& name) {
    return platform::Path(QFile::encodeName(name).toStdString());
}

// The form's designed font where installed, the system's sans font otherwise;
// 11 pixels high at 96 dots per inch, given in points so it scales with the
// screen and the panes' editor takes it.
QFont formFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::families().contains(tahoma)
                     ? QFont(tahoma)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    return font;
}

// About how many bytes a conversion's result takes, going by the formats'
// shapes: a DPL entry takes more than an M3U one, a TXT line less.
std::size_t ResultSizeHint(qsizetype sourceBytes, playlist::TTargetFormat target) {
    const auto bytes = static_cast<std::size_t>(sourceBytes);
    return target == playlist::tfDpl ? bytes + bytes / 3 : bytes;
}

constexpr int kPanelHeight = 57;
constexpr int kSplitterWidth = 5;
// Distances of the convert and save buttons' right sides from the panel's.
constexpr int kButton1RightGap = 103;
constexpr int kButton2RightGap = 7;

const QString kSaveFilter = QStringLiteral("*.txt|*.txt|*.tv|*.tv|*.m3u|*.m3u|*.dpl|*.dpl");

// What the extended reading left out or could not carry, in the window's
// language: channels left out with the lines of the first few, then one
// line for each reason and each kind dropped that has a count.
QString leftOutText(const playlist::ReadReport& report) {
    QString text = QStringLiteral("扩展读取：转换了 %1 个频道").arg(report.entries);
    if (report.ChannelsLeftOut() > 0) {
        QStringList lines;
        for (const std::size_t line : report.leftOutLines) {
            lines += QString::number(line);
        }
        const bool more = report.ChannelsLeftOut() > report.leftOutLines.size();
        text += QStringLiteral("，跳过了 %1 个频道（第 %2 行%3）")
                    .arg(report.ChannelsLeftOut())
                    .arg(lines.join(QStringLiteral("、")), more ? QStringLiteral("等") : QString());
    }
    text += QStringLiteral("。");
    const std::pair<std::size_t, QString> reasons[] = {
        {report.entriesWithoutAddress, QStringLiteral("没有地址的条目")},
        {report.unreadableLines, QStringLiteral("无法识别的行")},
        {report.extraAddresses, QStringLiteral("备用地址（未使用）")},
        {report.droppedGroups, QStringLiteral("未保留的分组（DPL 不支持）")},
        {report.droppedLogos, QStringLiteral("未保留的台标（tvg-logo）")},
        {report.droppedEpgIds, QStringLiteral("未保留的节目单 ID（tvg-id）")},
        {report.droppedCatchups, QStringLiteral("未保留的回看设置（catchup）")},
        {report.droppedRequestHeaders, QStringLiteral("未保留的请求头行（#EXTVLCOPT）")},
    };
    for (const auto& [count, reason] : reasons) {
        if (count > 0) {
            text += QStringLiteral("\n%1：%2").arg(reason).arg(count);
        }
    }
    return text;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    createComponents();
    applyStoredLayout();
    setStoredTabOrder();
    connectHandlers();
    offerExtendedReading();
    describeForAssistiveTechnology();
}

void TForm1::createComponents() {
    Panel1 = new QFrame(this);
    Memo1 = new TMemo(this);
    Splitter1 = new TSplitter(Memo1, this);
    Memo2 = new TMemo(this);
    Button1 = new TButton(QStringLiteral("转换"), Panel1);
    OpenFileBtn = new TButton(QStringLiteral("打开源文件"), Panel1);
    OpenDialog1 = new TOpenDialog(this);
    RadioGroup1 = new TRadioGroup(
        QStringLiteral("转换格式"), 5,
        {QStringLiteral("*.txt"), QStringLiteral("*.m3u"), QStringLiteral("*.dpl")}, Panel1);
    Button2 = new TButton(QStringLiteral("保存"), Panel1);
    SaveDialog1 = new TSaveDialog(this);
}

void TForm1::applyStoredLayout() {
    setWindowTitle(QStringLiteral("直播源转换工具"));
    setFont(formFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, 657, kPanelHeight);
    OpenFileBtn->setGeometry(16, 10, 75, 25);
    RadioGroup1->setGeometry(141, 10, 316, 39);
    RadioGroup1->setItemIndex(0);
    Button1->setGeometry(479, 10, 75, 25);
    Button2->setGeometry(575, 10, 75, 25);

    Memo1->setGeometry(0, kPanelHeight, 321, 429);
    Splitter1->setGeometry(321, kPanelHeight, kSplitterWidth, 429);
    Memo2->setGeometry(326, kPanelHeight, 331, 429);
    Memo1->acceptFileDrops();

    SaveDialog1->defaultExt = QStringLiteral("*.txt");

    resize(657, 486);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
}

// The panel comes first and Button1 first within it, so the window starts
// with the focus on Button1.
void TForm1::setStoredTabOrder() {
    // Each call puts its second widget right after its first, so the chain is built from front to
    // back. It names radio items 0 to 2: a format added or dropped needs a matching change here.
    // For the panes it is the inner editor that takes the focus, not the TMemo around it.
    QWidget::setTabOrder(Button1, OpenFileBtn);
    QWidget::setTabOrder(OpenFileBtn, RadioGroup1->item(0));
    QWidget::setTabOrder(RadioGroup1->item(0), RadioGroup1->item(1));
    QWidget::setTabOrder(RadioGroup1->item(1), RadioGroup1->item(2));
    QWidget::setTabOrder(RadioGroup1->item(2), Button2);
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
    connect(Splitter1, &TSplitter::moved, this, &TForm1::alignControls);
    // Queued, so the drop has finished before a box may come up.
    connect(Memo1, &TMemo::fileDropped, this, &TForm1::openDroppedFile, Qt::QueuedConnection);
}

// A drop queued just before a long command started comes up while that
// command waits for its worker; the file opens once the command is over.
void TForm1::openDroppedFile(const QString& path) {
    if (longTaskRunning()) {
        constexpr int kRetryMilliseconds = 100;
        // Waits a moment between tries; an immediate requeue would keep the waiting loop busy. The
        // path is captured by value as the signal's argument is gone by then, and with the form as
        // context a pending try is dropped if the form is destroyed.
        QTimer::singleShot(kRetryMilliseconds, this, [this, path] { openDroppedFile(path); });
        return;
    }
    Application()->guarded([this, path] { openSourceFile(path); })();
}

void TForm1::offerExtendedReading() {
    extendedReading_ = new QAction(QStringLiteral("扩展读取（M3U 属性、TXT 源）"), this);
    extendedReading_->setCheckable(true);
    Memo1->addContextAction(extendedReading_);
}

// Both panes are plain text to a screen reader; names tell them apart.
void TForm1::describeForAssistiveTechnology() {
    Memo1->setAccessibleText(QStringLiteral("源列表"),
                             QStringLiteral("要转换的频道列表：打开文件、拖放文件或粘贴文本"));
    Memo2->setAccessibleText(QStringLiteral("转换结果"),
                             QStringLiteral("转换后的列表，可以修改后保存"));
    RadioGroup1->setAccessibleName(QStringLiteral("转换格式"));
    RadioGroup1->setAccessibleDescription(QStringLiteral("转换结果的格式"));
    OpenFileBtn->setAccessibleDescription(QStringLiteral("把一个列表文件打开到源列表"));
    Button1->setAccessibleDescription(QStringLiteral("把源列表转换为所选的格式"));
    Button2->setAccessibleDescription(QStringLiteral("把转换结果保存到文件"));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    alignControls();
}

// The panel spans the top; the source pane keeps its width on the left, the
// splitter follows it and the result pane takes the rest.
void TForm1::alignControls() {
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

void TForm1::OpenFileBtnClick(QObject*) {
    if (!OpenDialog1->execute()) {
        return;
    }
    openSourceFile(OpenDialog1->fileName);
}

void TForm1::openSourceFile(const QString& path) {
    const platform::Path file = pathOf(path);
    const std::string codePage(platform::SystemCodePage());
    const auto capacity = static_cast<std::size_t>(Memo1->capacity());
    // Built straight into the editor's own document, away from this thread.
    PaneText text = Memo1->newTextComparedWithCurrent(platform::PaneFileSizeHint(file));
    if (!runLongTask(this, QStringLiteral("正在打开…"), [&](const platform::CancelToken& cancel) {
            platform::LoadPaneUtf8(file, codePage, capacity, &cancel,
                                   [&text](std::string_view piece) { text.append(piece); });
        })) {
        return;
    }
    Memo1->setTextUnlessSame(std::move(text));
}

// The source is read where the pane keeps it, and the result is made in the
// result pane's own encoding, straight into its next document: no full-size
// copies of a large list in between. The panes change only once the
// conversion has run to its end or failed, so a cancelled one leaves them as
// they were.
void TForm1::Button1Click(QObject*) {
    const bool extended = extendedReading_->isChecked();
    const auto target = static_cast<playlist::TTargetFormat>(RadioGroup1->itemIndex());
    const QByteArrayView source = Memo1->utf8();
    playlist::ReadReport report;
    {
        PaneText resultText = Memo2->newText(ResultSizeHint(source.size(), target));
        playlist::Utf8ResultText result(
            static_cast<std::size_t>(Memo2->capacity()),
            [&resultText](std::string_view piece) { resultText.append(piece); });
        bool notice = false;
        std::exception_ptr failure;
        const bool ran = runLongTask(
            this, QStringLiteral("正在转换…"), [&](const platform::CancelToken& cancel) {
                const auto cancellableResult = [&](const auto&... pieces) {
                    cancel.ThrowIfCancelled();
                    result(pieces...);
                };
                try {
                    const std::string_view text(source.data(),
                                                static_cast<std::size_t>(source.size()));
                    notice = playlist::ConvertText(
                        text, target, cancellableResult,
                        extended ? playlist::rdExtended : playlist::rdExact, &report);
                } catch (const platform::CancelledError&) {
                    throw;
                } catch (...) {
                    failure = std::current_exception();
                }
                // What was converted before a failure is shown too.
                result.Flush();
            });
        if (!ran) {
            return;
        }
        Memo2->clear();
        // The result pane shows what was converted on every path, failure included.
        const auto fillResult = qScopeGuard([&] { Memo2->setText(std::move(resultText)); });
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (notice) {
            showMessage(this, viewOf(playlist::kNoConversionNotice).toString());
        }
    }
    if (extended && (report.LeftOut() > 0 || report.Dropped() > 0)) {
        showMessage(this, leftOutText(report));
    }
}

void TForm1::Button2Click(QObject*) {
    SaveDialog1->filter = kSaveFilter;
    if (!SaveDialog1->execute()) {
        return;
    }
    saveResultFile(SaveDialog1->fileName);
}

void TForm1::saveResultFile(const QString& path) {
    const platform::Path file = pathOf(path);
    const std::string codePage(platform::SystemCodePage());
    const QByteArrayView bytes = Memo2->utf8();
    const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    runLongTask(this, QStringLiteral("正在保存…"), [&](const platform::CancelToken& cancel) {
        platform::SavePaneUtf8(file, text, codePage, &cancel);
    });
}

}  // namespace ui
