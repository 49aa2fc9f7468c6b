#pragma once
// Small builders the plugin dialogs share: radio groups, labelled edits,
// check boxes, the order hint and the video dialogs' layout.
#include "common/asif_binding.h"

#include <QString>

#include <initializer_list>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;
class TVideoDialog;

// A group box of radio buttons (ids 0, 1, ... in item order) laid out in columns.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title, std::initializer_list<const char*> items,
                      int columns, QButtonGroup*& buttons);
// An edit whose caption is shown above it (by EditWithLabel).
QLineEdit* LabelledEdit(QWidget* parent, const char* name, const char* caption);
QLayout* EditWithLabel(QLineEdit* edit);
QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption);

// "Avisynth reports the correct order as …" for the clip's field order.
QString OrderHint(const VideoInfo& vi);

// The controls on the left; the picture, the frame slider, "&Goto", "&OK"
// and the preview's error on the right. The window keeps this size.
void LayOutVideoDialog(TVideoDialog* dialog, QLayout* controls, QPushButton* okButton);

// clip → ConvertToRGB32 → Cache, as the dialogs show frames.
IAsifClipPtr ToCachedRGB32(IAsifScriptEnvironment& env, const IAsifClipPtr& clip);
