#include "ui/MainF.h"
#include "ui/TApplication.h"

int main(int argc, char** argv) {
    ui::TApplication app(argc, argv);
    app.MainFormOnTaskBar = true;
    ui::TForm1 Form1;
    Form1.show();
    return app.exec();
}
