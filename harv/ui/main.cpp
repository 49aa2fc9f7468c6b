// The collector program: its main window, the progress window it owns, and
// the plugin dialogs.
#include "harv/ui/main_form.h"

#include "harv/core/collector_paths.h"
#include "common/program_help.h"
#include "common/qt/program_names.h"

#include <QApplication>

namespace {

const char* helpText =
    "usage: harv\n"
    "       harv --help | --version\n"
    "\n"
    "The metric collector (Velto Metrics Collector): collects field-matching and\n"
    "decimation metrics of videos into velto projects, one job per video.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";

} // namespace

int main(int argc, char** argv)
{
    if (vshared::answerHelpOrVersion(argc, argv, "harv", VELTO_VERSION, helpText)) return 0;
    QApplication app(argc, argv);
    vshared::NameProgram(QStringLiteral("harv"), QStringLiteral("Velto Metrics Collector"));
    // The program ends with its main window, not with whichever window closed last.
    QApplication::setQuitOnLastWindowClosed(false);

    TMainFormOptions options;
    options.SettingsFile = CollectorConfigPath(".ini");
    options.JobFile = CollectorConfigPath(".tasks");
    options.FilterListFile = ProgramDirectory() + "filterlist.txt";
    TMainForm window(options);
    if (window.EngineFailed()) return TMainForm::EngineFailedExitCode;
    QObject::connect(&window, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
