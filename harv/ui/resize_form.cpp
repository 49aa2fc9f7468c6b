/*
 * Builds two small settings dialogs that the plugin dialog callbacks exec and then read.
 * TResizeForm loads width, height and a resizer choice from a TResize, and after exec its ReadBack
 * copies the parsed values back. TSCXvidForm edits the log copy path and asks the prompt for a
 * save file when its edit is double-clicked. Both dialogs have a Default check box, which the
 * caller reads.
 */
#include "harv/ui/resize_form.h"
#include "harv/ui/dialog_parts.h"

#include "common/ini.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TResizeForm::TResizeForm(const TResize& resize, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ResizeForm"));
    setWindowTitle(QStringLiteral("Resize"));
    // RadioGroup fills ResizerButtons through its last argument; that group is searched just below
    // and read in ReadBack.
    ResizerGroup = RadioGroup(this, "ResizerGroup", "Resizer",
                              {"Bilinear", "Bicubic", "Lanczos", "Lanczos4", "Spline16", "Spline36"}, 1, ResizerButtons);
    WidthEdit = LabelledEdit(this, "WidthEdit", "Width");
    HeightEdit = LabelledEdit(this, "HeightEdit", "Height");
    MakeDefault = CheckBox(this, "MakeDefault", "Default");
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    WidthEdit->setText(QString::number(resize.Width));
    HeightEdit->setText(QString::number(resize.Height));
    // Starts from the first button, so a resizer name that matches no caption still leaves one
    // checked; a case-insensitive match wins, e.g. "spline36" checks Spline36.
    QAbstractButton* chosen = ResizerButtons->button(0);
    for (QAbstractButton* b : ResizerButtons->buttons())
        if (b->text().compare(QString::fromStdString(resize.ResizerName()), Qt::CaseInsensitive) == 0) chosen = b;
    chosen->setChecked(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ResizerGroup);
    auto* right = new QVBoxLayout;
    right->addLayout(EditWithLabel(WidthEdit));
    right->addLayout(EditWithLabel(HeightEdit));
    right->addStretch();
    right->addWidget(MakeDefault);
    right->addWidget(OKButton);
    layout->addLayout(right);
    // The dialog is fixed at its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TResizeForm::ReadBack(TResize& resize) const
{
    // The text is trimmed before parsing, so " 640 " reads as 640.
    if (const auto w = vshared::parseInteger(WidthEdit->text().trimmed().toStdString())) resize.Width = *w;
    if (const auto h = vshared::parseInteger(HeightEdit->text().trimmed().toStdString())) resize.Height = *h;
    // The caption itself is stored as the resizer name, in the case it is displayed.
    if (QAbstractButton* b = ResizerButtons->checkedButton()) resize.SetResizerName(b->text().toStdString());
}

TSCXvidForm::TSCXvidForm(const std::string& logCopyPath, vshared::UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), FPrompt(prompt)
{
    setObjectName(QStringLiteral("SCXvidForm"));
    setWindowTitle(QStringLiteral("SCXvid"));
    LogEdit = LabelledEdit(this, "LogEdit", "Log output");
    LogEdit->setText(QString::fromStdString(logCopyPath));
    LogEdit->setMinimumWidth(360);
    LogEdit->setToolTip(QStringLiteral("Where the scene-change log is copied after the run (double-click to choose)"));
    // The filter below takes double-clicks on the edit to open the file question.
    LogEdit->installEventFilter(this);
    MakeDefault = CheckBox(this, "MakeDefault", "Default");
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(EditWithLabel(LogEdit));
    auto* row = new QHBoxLayout;
    row->addWidget(MakeDefault);
    row->addStretch();
    row->addWidget(OKButton);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string TSCXvidForm::LogCopyPath() const { return LogEdit->text().toStdString(); }

bool TSCXvidForm::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click is consumed whether or not a file comes back; when no file is returned, the
    // text stays as it was.
    if (watched == LogEdit && event->type() == QEvent::MouseButtonDblClick) {
        if (auto file = FPrompt.askSaveFile("SCXvid log (*.txt)|*.txt", "txt", LogCopyPath()))
            LogEdit->setText(QString::fromStdString(*file));
        return true;
    }
    // All other events go on to normal handling.
    return QDialog::eventFilter(watched, event);
}
