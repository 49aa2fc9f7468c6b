/*
 * Builds the About dialog: a 96-pixel picture from the resources, the program's title from
 * SavedByText in bold at 1.3 times the label's point size, a one-line description, and an OK
 * button that accepts the dialog.
 */
#include "velto/ui/about_window.h"

#include "velto/core/project_file.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace velto {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/velto/velto.svg")).pixmap(96, 96));
    picture->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QString::fromLatin1(SavedByText), this);
    title->setObjectName(QStringLiteral("AboutTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("Inverse telecine editor"), this);
    text->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // SetFixedSize gives the dialog the layout's size hint and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace velto
