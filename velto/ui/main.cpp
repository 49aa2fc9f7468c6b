// velto: the interactive editor.
#include "velto/ui/main_window.h"
#include "velto/ui/side_windows.h"

#include <QApplication>
#include <QIcon>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velto"));
    QApplication::setApplicationDisplayName(QStringLiteral("VELTO"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velto/velto.svg")));
    QApplication::setDesktopFileName(QStringLiteral("velto"));
    // Numbers are written and read with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    velto::TForm1 mainWindow;
    if (const int exitCode = mainWindow.StartEngine()) return exitCode;
    velto::CreateSideWindows(mainWindow);
    mainWindow.show();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    mainWindow.openCommandLine(arguments);
    return QApplication::exec();
}
