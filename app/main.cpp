#include "platform/HugePages.h"
#include "ui/MainF.h"
#include "ui/TApplication.h"

int main(int argc, char** argv) {
    platform::RestartWithHugePages(argv);

    ui::TApplication app(argc, argv);
    app.MainFormOnTaskBar = true;
    ui::TForm1 Form1;
    Form1.show();
    return app.exec();
}
