/*
 * Shows a script as read-only, unwrapped text with both scroll bars always visible. ShowScript
 * replaces the text and brings the window to the front.
 */
#include "velto/ui/preview/script_preview_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velto {

TForm3::TForm3() : QWidget(nullptr, Qt::Window), text_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Script Preview"));
    resize(640, 480);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

void TForm3::ShowScript(const std::string& text)
{
    // The bytes are decoded with the local 8-bit encoding. CRLF pairs are reduced to LF so that
    // every line ends the same way.
    QString shown = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    text_->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    show();
    raise();
}

} // namespace velto
