#pragma once
#include <QDialog>

namespace velto {

// The About window: the program's picture and title.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

} // namespace velto
