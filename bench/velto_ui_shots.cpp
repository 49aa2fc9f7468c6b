// Screenshots of the main window for a look by eye: zoom 1, 2 and -2, each
// with the overlay on and off. Run under a real X server (xvfb-run).
// usage: velto_ui_shots PROJECT.vpj OUTDIR [FRAME]
#include "bench/declining_prompt.h"
#include "common/qt/program_names.h"
#include "velto/ui/frame_view.h"
#include "velto/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The QApplication has to exist before any widget or QTest call below.
    QApplication app(argc, argv);
    vshared::NameProgram(QStringLiteral("velto"), QStringLiteral("VELTO"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: velto_ui_shots PROJECT.vpj OUTDIR [FRAME]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Creates the output folder with any missing parents. The settings file is kept there, so the
    // run uses settings of its own.
    QDir().mkpath(out);
    DecliningPrompt prompt;
    velto::TForm1::Options options;
    options.settingsPath = (out + "/velto.ini").toStdString();
    options.prompt = &prompt;
    velto::TForm1 window(options);
    // A nonzero result from StartEngine becomes the exit code.
    if (int code = window.StartEngine()) return code;
    window.settings().ShowFrameNumber = true;
    window.show();
    // A window that is not exposed only produces a warning; the screenshots are taken anyway.
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
    if (!window.openFile(QString::fromLocal8Bit(argv[1]))) return 1;
    // The frame comes from the optional third argument, otherwise frame 12.
    window.editor().GoToFrame(argc > 3 ? std::atoi(argv[3]) : 12);
    window.editor().AddInfo("Can't decimate");
    window.redrawFrame();

    for (int zoom : {1, 2, -2}) {
        for (bool overlay : {true, false}) {
            // The action toggles the overlay text, so it is triggered only when the current state
            // differs from the one wanted.
            if (window.overlayOptions().showText != overlay) window.actions().showText->trigger();
            window.SetMultiple(zoom);
            // The 300 ms wait lets the window repaint after the zoom change before the grab.
            QTest::qWait(300);
            const QRect frame = window.frameGeometry();
            // Grabs the screen area under the window's frame geometry, so the title bar and
            // borders are included.
            const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            const QString name = QString("%1/zoom%2_%3.png").arg(out).arg(zoom).arg(overlay ? "overlay" : "plain");
            shot.save(name);
            std::printf("%s (%dx%d)\n", qPrintable(name), shot.width(), shot.height());
        }
    }
    // The project is freed before the window is destroyed.
    window.project().FreeProject();
    return 0;
}
