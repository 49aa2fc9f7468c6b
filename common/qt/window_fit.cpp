#include "common/qt/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vshared {

namespace {

constexpr const char* FittedProperty = "vsharedFitted";

QRect freeArea(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Moves the window's frame inside the free area, as far as it fits.
void moveOnScreen(QWidget* window)
{
    const QRect area = freeArea(window);
    if (area.isEmpty()) return;
    const QRect frame = window->frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}

} // namespace

void FitOnScreen(QWidget* window)
{
    const QRect area = freeArea(window);
    QSize wanted = window->size().expandedTo(window->sizeHint()).expandedTo(window->minimumSizeHint());
    if (!area.isEmpty()) {
        // The frame the window system adds, as far as it is known yet.
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        wanted = wanted.boundedTo(area.size() - frame);
    }
    wanted = wanted.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    if (wanted != window->size()) window->resize(wanted);
    moveOnScreen(window);
}

bool WindowFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        if (window->isWindow() && type != Qt::Popup && type != Qt::ToolTip && !window->property(FittedProperty).toBool()) {
            window->setProperty(FittedProperty, true);
            FitOnScreen(window);
            // A window manager places the window after it is shown; keep it on the screen then.
            QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
                if (w && w->isVisible()) moveOnScreen(w);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vshared
