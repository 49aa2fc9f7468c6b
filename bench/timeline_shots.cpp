// Screenshots of the main window with the metric timeline, driven with the
// keyboard as a user would: the toggle key, stepping, "Next V Match", the
// wheel out to the whole clip and in to the closest zoom. Run under a real X
// server (xvfb-run); the settings file binds "Toggle Metric Timeline" to F9.
// usage: timeline_shots PROJECT.vpj OUTDIR
#include "bench/declining_prompt.h"
#include "velto/ui/main_window.h"
#include "velto/ui/timeline/metric_timeline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>

namespace {

void key(velto::TForm1& window, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
{
    for (int i = 0; i < times; ++i) QTest::keyClick(window.windowHandle(), k, modifiers);
    QTest::qWait(200);
}

void wheel(QWidget* widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
    QTest::qWait(200);
}

void shot(velto::TForm1& window, const QString& out, const char* name)
{
    const QRect frame = window.frameGeometry();
    const QPixmap picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString file = QString("%1/%2.png").arg(out, name);
    picture.save(file);
    std::printf("%s: frame %d, timeline %d frames from %d\n", qPrintable(file), window.project().CurrentFrame,
                window.timeline()->shownWindow().frames, window.timeline()->shownWindow().first);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: timeline_shots PROJECT.vpj OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QFile ini(out + "/velto.ini");
    if (ini.open(QIODevice::WriteOnly)) ini.write("[MAIN]\r\nShowFrameNumber=1\r\n[KEYS]\r\nToggle Metric Timeline=120\r\n");
    ini.close();
    DecliningPrompt prompt;
    velto::TForm1::Options options;
    options.settingsPath = ini.fileName().toStdString();
    options.prompt = &prompt;
    velto::TForm1 window(options);
    if (int code = window.StartEngine()) return code;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) std::fprintf(stderr, "the window is not active\n");
    if (!window.openFile(QString::fromLocal8Bit(argv[1]))) return 1;
    QTest::qWait(300);

    key(window, Qt::Key_F9); // the timeline appears
    key(window, Qt::Key_Right, Qt::AltModifier, 2);
    key(window, Qt::Key_D);                       // a decimation mark
    key(window, Qt::Key_P);                       // a postprocess mark
    key(window, Qt::Key_F, Qt::ControlModifier);  // frame replaced with the next: a freeze range
    shot(window, out, "1_marks_after_two_jumps");
    key(window, Qt::Key_Up); // Next V Match: the first combed frame ahead
    key(window, Qt::Key_O, Qt::ControlModifier);  // the section made a no-decimate range
    shot(window, out, "2_next_v_match");
    wheel(window.timeline(), -20);
    shot(window, out, "3_whole_clip");
    wheel(window.timeline(), 20);
    shot(window, out, "4_closest_zoom");
    key(window, Qt::Key_F9); // and gone again
    shot(window, out, "5_hidden");
    window.project().FreeProject();
    return 0;
}
