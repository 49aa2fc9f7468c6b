/*
 * Builds the small widgets and layouts that the plugin dialogs share. Every builder parents its
 * widgets to the widget it is given, takes object names as Latin-1 and captions as UTF-8.
 * LabelledEdit and EditWithLabel work as a pair: the first stores the label in the edit's
 * "caption" property, and the second reads it back to stack the label above the edit.
 * LayOutVideoDialog arranges a TVideoDialog's own picture, slider, Goto button and error label
 * around the caller's controls. ToCachedRGB32 builds the clip chain that the dialogs display.
 */
#include "harv/ui/dialog_parts.h"
#include "harv/ui/video_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title, std::initializer_list<const char*> items,
                      int columns, QButtonGroup*& buttons)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    box->setObjectName(QString::fromLatin1(name));
    // The button group is a child of the box and is handed back through the reference parameter,
    // so the caller can reach the buttons by id.
    buttons = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    const int count = int(items.size());
    // The row count is the column count rounded up, and buttons fill each column from top to
    // bottom. For example, five items in two columns give three rows: ids 0–2 go in column 0 and
    // ids 3–4 in column 1.
    const int rows = (count + columns - 1) / columns;
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), box);
        buttons->addButton(button, id);
        grid->addWidget(button, id % rows, id / rows);
        ++id;
    }
    return box;
}

QLineEdit* LabelledEdit(QWidget* parent, const char* name, const char* caption)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    // With the edit as its buddy, the caption's mnemonic moves focus to the edit.
    label->setBuddy(edit);
    // The label is not put into any layout here; the property lets EditWithLabel find it later.
    edit->setProperty("caption", QVariant::fromValue(static_cast<QObject*>(label)));
    return edit;
}

QLayout* EditWithLabel(QLineEdit* edit)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(1);
    // An edit that did not come from LabelledEdit has no such property and is laid out on its own.
    if (auto* label = qobject_cast<QLabel*>(edit->property("caption").value<QObject*>())) layout->addWidget(label);
    layout->addWidget(edit);
    return layout;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QString OrderHint(const VideoInfo& vi)
{
    // If the clip's IT_BFF bit is set, the hint reads "0 (bff)"; otherwise it reads "1 (tff)".
    const QString order = (vi.image_type & IT_BFF) ? QStringLiteral("0 (bff)") : QStringLiteral("1 (tff)");
    return QStringLiteral("Avisynth reports the correct order as %1 but this is far from reliable for sources that "
                          "aren't d2v.")
        .arg(order);
}

void LayOutVideoDialog(TVideoDialog* dialog, QLayout* controls, QPushButton* okButton)
{
    auto* layout = new QHBoxLayout(dialog);
    auto* left = new QVBoxLayout;
    left->addLayout(controls);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(dialog->Image, 1);
    right->addWidget(dialog->TrackBar);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dialog->GotoButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    right->addLayout(buttons);
    // The preview's error label is found by its object name, "PreviewError".
    right->addWidget(dialog->findChild<QLabel*>(QStringLiteral("PreviewError")));
    layout->addLayout(right, 1);
    // SetFixedSize pins the window to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

IAsifClipPtr ToCachedRGB32(IAsifScriptEnvironment& env, const IAsifClipPtr& clip)
{
    // Each InvokeWithClipResult call takes the clip pushed by the ClipArg call just before it. The
    // chain first converts the clip, then wraps the result in Cache.
    env.ClipArg(clip);
    IAsifClipPtr rgb = env.InvokeWithClipResult("ConvertToRGB32");
    env.ClipArg(rgb);
    return env.InvokeWithClipResult("Cache");
}
