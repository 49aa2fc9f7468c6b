// The collector program: its main window, the progress window it owns, and
// the plugin dialogs.
#include "harv/ui/main_form.h"

#include "harv/core/collector_paths.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("harv"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velto Metrics Collector"));
    QApplication::setDesktopFileName(QStringLiteral("harv"));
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
