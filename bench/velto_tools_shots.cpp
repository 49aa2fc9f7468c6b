// Screenshots of the Tools window's "AVS Generation", "Find" and "Custom
// Lists" pages and of the Preview window, for a look by eye. The window is
// driven with keys as a user would: the Tools button, Ctrl+Tab between pages,
// the keys that mark custom-list entries, typing in the edits, F5 for the
// preview. Run under a real X server (xvfb-run).
// usage: velto_tools_shots PROJECT.vpj OUTDIR
#include "bench/declining_prompt.h"
#include "velto/ui/main_window.h"
#include "velto/ui/preview/preview_window.h"
#include "velto/ui/side_windows.h"
#include "velto/ui/tools/custom_lists_page.h"
#include "velto/ui/tools/tools_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <deque>

namespace {

// Text questions are answered from a queue; everything else No / Cancel.
class ShotPrompt : public DecliningPrompt {
public:
    std::deque<std::string> texts;
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&) override
    {
        if (texts.empty()) return {};
        std::string text = texts.front();
        texts.pop_front();
        return text;
    }
};

void shoot(QWidget* window, const QString& name)
{
    QTest::qWait(300);
    const QRect frame = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    shot.save(name);
    std::printf("%s (%dx%d)\n", qPrintable(name), shot.width(), shot.height());
}

// The main window takes the keys, as after a click on its track bar.
void focusMain(velto::TForm1& window)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) std::fprintf(stderr, "the main window did not become active\n");
    window.trackBar()->setFocus();
}

void key(QWidget* widget, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, k, modifiers);
    QTest::qWait(30);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velto_tools_shots PROJECT.vpj OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    ShotPrompt prompt;
    velto::TForm1::Options options;
    options.settingsPath = (out + "/velto.ini").toStdString();
    options.prompt = &prompt;
    velto::TForm1 window(options);
    if (int code = window.StartEngine()) return code;
    velto::CreateSideWindows(window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    if (!window.openFile(QString::fromLocal8Bit(argv[1]))) return 1;
    window.move(0, 0);

    // The Tools button, pressed with the space key.
    window.button(window.actions().tools)->setFocus();
    key(window.button(window.actions().tools), Qt::Key_Space);
    velto::TForm2* tools = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<velto::TForm2*>(w)) tools = t;
    if (!tools || !QTest::qWaitForWindowExposed(tools)) return 1;
    tools->move(window.frameGeometry().right() + 10, 0);
    tools->resize(760, 520);

    // "AVS Generation": two pages on with Ctrl+Tab; KernelDeint by its radio
    // button, then the threshold typed.
    tools->pages()->setFocus();
    key(tools->pages(), Qt::Key_Tab, Qt::ControlModifier);
    key(tools->pages(), Qt::Key_Tab, Qt::ControlModifier);
    auto* kernel = tools->findChild<QWidget*>(QStringLiteral("PostKernelDeint"));
    kernel->setFocus();
    key(kernel, Qt::Key_Space);
    auto* threshold = tools->findChild<QLineEdit*>(QStringLiteral("PostThreshold"));
    threshold->setFocus();
    threshold->selectAll();
    QTest::keyClicks(threshold, "12");
    shoot(tools, out + "/tools_avs_generation.png");

    // "Find": two pages on; a threshold typed, then Enter for "&Next".
    key(tools->pages(), Qt::Key_Tab, Qt::ControlModifier);
    key(tools->pages(), Qt::Key_Tab, Qt::ControlModifier);
    auto* find = tools->findChild<QLineEdit*>(QStringLiteral("FindThreshold"));
    find->setFocus();
    find->selectAll();
    QTest::keyClicks(find, "30");
    key(find, Qt::Key_Return);
    shoot(tools, out + "/tools_find.png");
    shoot(&window, out + "/main_after_find.png");

    // "Custom Lists": a list from the lists menu, two entries marked with C
    // and Shift+C in the main window, a template typed.
    key(tools->pages(), Qt::Key_Tab, Qt::ControlModifier);
    velto::CustomListsPage* lists = tools->customListsPage();
    prompt.texts = {"Denoise"};
    lists->listsMenu()->actions().at(0)->menu()->actions().at(0)->trigger();
    auto mark = [&](int first, int last, Qt::KeyboardModifiers modifiers) {
        focusMain(window);
        window.editor().GoToFrame(first);
        key(window.trackBar(), Qt::Key_C, modifiers);
        window.editor().GoToFrame(last);
        key(window.trackBar(), Qt::Key_C, modifiers);
    };
    mark(4, 9, Qt::NoModifier);
    mark(20, 23, Qt::ShiftModifier);
    tools->activateWindow();
    if (!QTest::qWaitForWindowActive(tools)) std::fprintf(stderr, "the Tools window did not become active\n");
    lists->templateEdit()->setFocus();
    QTest::keyClicks(lists->templateEdit(), "Trim(%s,%e).Blur(1.0)");
    QTest::keyClick(lists->templateEdit(), Qt::Key_Tab);
    shoot(tools, out + "/tools_custom_lists.png");

    // The preview, F5 in the main window at frame 17.
    focusMain(window);
    window.editor().GoToFrame(17);
    key(window.trackBar(), Qt::Key_F5);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = dynamic_cast<velto::TForm4*>(w)) {
            if (!QTest::qWaitForWindowExposed(preview)) return 1;
            preview->move(window.frameGeometry().right() + 10, tools->frameGeometry().bottom() + 10);
            shoot(preview, out + "/preview.png");
            shoot(&window, out + "/main_window.png");
        }
    window.project().FreeProject();
    return 0;
}
