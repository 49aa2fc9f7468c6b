// velto: the interactive editor.
#include "velto/ui/main_window.h"
#include "velto/ui/side_windows.h"
#include "common/program_help.h"
#include "common/qt/program_names.h"

#include <QApplication>
#include <QIcon>

#include <clocale>

namespace {

// The help text passed to answerHelpOrVersion.
const char* helpText =
    "usage: velto [PROJECT.vpj | VIDEO]\n"
    "       velto --help | --version\n"
    "\n"
    "The inverse-telecine editor: opens a project, or a video as a new project,\n"
    "given as its single argument (or later dropped on its window or chosen with Open).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";

} // namespace

int main(int argc, char** argv)
{
    // Help and version are answered before QApplication is created, so no window system connection
    // is needed for them.
    if (vshared::answerHelpOrVersion(argc, argv, "velto", VELTO_VERSION, helpText)) return 0;
    QApplication app(argc, argv);
    vshared::NameProgram(QStringLiteral("velto"), QStringLiteral("VELTO"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velto/velto.svg")));
    // Numbers are written and read with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    velto::TForm1 mainWindow;
    // A nonzero code means the script engine could not be started or is too old. The program exits
    // with that code before any window is shown.
    if (const int exitCode = mainWindow.StartEngine()) return exitCode;
    // Side windows are created after the engine starts and before the main window is shown.
    velto::CreateSideWindows(mainWindow);
    mainWindow.show();
    QStringList arguments = QApplication::arguments();
    // The program name is dropped. openCommandLine acts only when exactly one argument remains and
    // it names an existing file.
    arguments.removeFirst();
    mainWindow.openCommandLine(arguments);
    return QApplication::exec();
}
