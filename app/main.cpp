#include "CommandLine.h"
#include "ErrorReport.h"
#include "Pictures.h"
#include "Signals.h"
#include "Unit1.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // The command line runs without the window: no QApplication, no display, no GUI plugin.
    if (tabledoc::cli::isCommandLine(argc, argv))
        return tabledoc::cli::runProcess(argc, argv);
    // Qt aborts where no window can show: said plainly instead, before it starts.
    if (const std::optional<int> refused = tabledoc::cli::windowRefused(argc, argv))
        return *refused;
    // The command line's handling of the stop signals: one that ends the window while it saves
    // a page or a dictionary leaves no temporary file beside it.
    tabledoc::cli::handleStopSignals();

    QStringList files;
    for (const std::string& file : tabledoc::cli::windowFiles(argc, argv))
        files << QFile::decodeName(QByteArray::fromStdString(file));

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tabledoc::ui::ApplicationTitle));
    QApplication::setWindowIcon(tabledoc::ui::programIcon());
    tabledoc::ui::TForm1 Form1;
    Form1.showMaximized();
    if (!files.isEmpty())
        Form1.openAtStart(files);
    return QApplication::exec();
}
