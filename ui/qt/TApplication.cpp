#include "ui/qt/TApplication.h"

#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <csignal>
#include <exception>
#include <string>
#include <string_view>

#include "ui/commands/Commands.h"

namespace ui {
namespace {

// QScintilla ships no catalog for most languages, Chinese included, but the
// entries of its context menu are word for word those of Qt's line edit.
class EditorMenuTranslator : public QTranslator {
  public:
    EditorMenuTranslator(const QTranslator& qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QsciScintilla") != 0) {
            return {};
        }
        return qt_.translate("QLineEdit", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return qt_.isEmpty(); }

  private:
    const QTranslator& qt_;
};

}  // namespace

namespace {

std::u16string_view viewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString fromView(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace

QString titleFromExecutableName(const QString& path) {
    return fromView(commands::ApplicationTitle(viewOf(QFileInfo(path).fileName()),
                                               [](std::u16string_view rest) {
                                                   const QString lower = fromView(rest).toLower();
                                                   return std::u16string(viewOf(lower));
                                               }));
}

QString errorBoxText(const QString& message) {
    return fromView(commands::ErrorBoxText(viewOf(message)));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // A save past the file size limit then fails its write and says so,
    // keeping the old file, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    setApplicationVersion(QStringLiteral(PLC_VERSION));
    setWindowIcon(QIcon(":/icons/playlist-converter.png"));
    title_ = titleFromExecutableName(applicationFilePath());
    installQtTranslations();
}

// What Qt itself shows (context menus, file dialogs, standard buttons) speaks
// the user's language; the window's own captions are not translated.
void TApplication::installQtTranslations() {
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(qt);
        installTranslator(new EditorMenuTranslator(*qt, this));
    }
}

TApplication* Application() {
    return static_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::handleException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            showException(QString::fromUtf8(e.what()));
        } catch (...) {
            showException(QStringLiteral("Unknown exception"));
        }
    } catch (...) {
        // Out of memory for the box's text: nothing more can be shown.
    }
}

void TApplication::showException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, title_, errorBoxText(message), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

}  // namespace ui
