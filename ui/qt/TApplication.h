#pragma once

#include <QApplication>
#include <QString>

#include <utility>

namespace ui {

// The application object: gives the program its title and is the one place
// where a failed command is reported to the user. The main form lives beside
// it, in main().
class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    QString title() const { return title_; }
    // Every top-level Qt window has its own task-bar button, showing its
    // title, so the main form has one whichever this says.
    bool MainFormOnTaskBar = false;

    // Reports the exception being handled in an error box. Call only from
    // inside a catch block.
    void handleException() noexcept;
    void showException(const QString& message);

    // Wraps a command so an exception leaving it is reported and never
    // crosses Qt's event loop.
    template <typename Command>
    auto guarded(Command command) {
        return [this, command = std::move(command)] {
            try {
                command();
            } catch (...) {
                handleException();
            }
        };
    }

    // The same for a form's handler, called with its sender.
    template <typename Form, typename Sender>
    auto guard(Form* form, void (Form::*handler)(QObject*), Sender* sender) {
        return guarded([form, handler, sender] { (form->*handler)(sender); });
    }

  private:
    void installQtTranslations();

    QString title_;
};

// The running application object.
TApplication* Application();

// The caption of message boxes: the executable's file name cut before its first
// ".", every character after the first in lower case.
QString titleFromExecutableName(const QString& path);

// The error box's text: a period is added unless the message ends in "." or a
// character sorting before it, such as ")".
QString errorBoxText(const QString& message);

}  // namespace ui
