#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include <optional>

namespace velto {

// A typed value that was not taken shows as a yellow field; a taken one
// shows in the window colour again.
inline void markField(QLineEdit* edit, bool valid)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, valid ? QApplication::palette(edit).color(QPalette::Base) : QColor(Qt::yellow));
    edit->setPalette(palette);
}

inline bool fieldMarked(const QLineEdit* edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::yellow); }

// The whole text as a decimal integer (surrounding blanks allowed).
inline std::optional<int> fieldInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace velto
