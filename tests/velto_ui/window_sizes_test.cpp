// Every window opens at a size that shows all of its controls, on the screen.
#include "tools_harness.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Buttons and labels whose text is cut, and fields too narrow to show a few characters.
std::vector<std::string> cutControls(QWidget* window)
{
    std::vector<std::string> cut;
    // The lambda labels each entry with the widget's class name and its quoted text, so a failure
    // message names the control, for example QPushButton "Apply".
    auto name = [](QWidget* w, const QString& text) {
        return (w->metaObject()->className() + std::string(" \"") + text.toStdString() + "\"");
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && !b->text().isEmpty() && b->width() < b->sizeHint().width())
            cut.push_back(name(b, b->text()));
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisibleTo(window) && !l->text().isEmpty() && !l->wordWrap() && l->width() < l->sizeHint().width())
            cut.push_back(name(l, l->text()));
    // A line edit counts as cut when it is narrower than five zero digits in its own font; it is
    // named by its object name, because its text changes.
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->isVisibleTo(window) && e->width() < e->fontMetrics().horizontalAdvance(QStringLiteral("00000")))
            cut.push_back(name(e, e->objectName()));
    return cut;
}

void expectOnScreen(QWidget* window)
{
    // availableGeometry leaves out screen areas such as panels, and frameGeometry includes the
    // title bar and borders, so the whole decorated window must fit.
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry())) << window->objectName().toStdString();
}

} // namespace

TEST(WindowSizes, SideWindowsShowAllTheirControlsOnTheScreen)
{
    gui_test::ToolsHarness t;
    QTabWidget* pages = t.tools->pages();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // Waiting zero milliseconds runs the pending events, so the page just shown is laid out
        // and has its final sizes before it is measured.
        QTest::qWait(0);
        EXPECT_EQ(cutControls(pages->currentWidget()), std::vector<std::string>{}) << pages->tabText(page).toStdString();
    }
    expectOnScreen(t.tools);
    expectOnScreen(&t.h.window());
    for (QAction* action : {t.h.window().actions().settings, t.h.window().actions().preview}) {
        const std::string button = action->text().toStdString();
        const QWidgetList before = QApplication::topLevelWidgets();
        QTest::mouseClick(t.h.window().button(action), Qt::LeftButton);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden windows, the two windows already checked and popups such as menus are
            // skipped, which leaves the windows the click opened along with any other visible
            // top-level window.
            if (!w->isVisible() || w == t.tools || w == &t.h.window() || w->windowType() == Qt::Popup) continue;
            // The action's text goes with each failure, to tell which button opened the window at
            // fault.
            EXPECT_EQ(cutControls(w), std::vector<std::string>{}) << button;
            expectOnScreen(w);
        }
    }
}
