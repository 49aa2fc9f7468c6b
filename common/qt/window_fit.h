#pragma once
#include <QObject>

class QWidget;

namespace vshared {

// Sizes a top-level window so that it shows all of its controls (at least
// its size hint, at most the screen's free area) and moves it fully onto
// that area.
void FitOnScreen(QWidget* window);

// Installed on the application: every top-level window of the program is
// fitted when it is first shown, and kept on the screen once placed.
class WindowFitter : public QObject {
public:
    explicit WindowFitter(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vshared
