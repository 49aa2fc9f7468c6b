#pragma once
#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace velto {

// "Script Preview": the script as "Save Avs" writes it, read-only.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3();
    // Shows the text and the window.
    void ShowScript(const std::string& text);
    QPlainTextEdit* text() const { return text_; }

private:
    QPlainTextEdit* text_;
};

} // namespace velto
