#include "ErrorReport.h"
#include "Pictures.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tabledoc::ui::ApplicationTitle));
    QApplication::setWindowIcon(tabledoc::ui::programIcon());
    tabledoc::ui::TForm1 Form1;
    Form1.showMaximized();
    return QApplication::exec();
}
