#pragma once
// "Crop": the margins to remove, shown as red borders on a frame of the job's
// clip as it reaches the plugin, with a zoomed corner.
#include "harv/core/source_shaping_plugins.h"
#include "harv/ui/video_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QSpinBox;

class TCropForm : public TVideoDialog {
    Q_OBJECT
public:
    TCropForm(const TCrop& crop, IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt,
              QWidget* parent = nullptr);
    // Stores the four margins in the plugin.
    void ReadBack(TCrop& crop) const;

    TImageView* ZoomImage;
    QGroupBox* RadioGroup1;
    QButtonGroup* ZoomCorner;
    QSpinBox *Edit3, *Edit2, *Edit4, *Edit5; // top, left, right, bottom
    QCheckBox* MakeDefault;
    QPushButton* OKButton;

protected:
    void FrameShown(int frame) override;

private:
    void UpdateForm();
    // Marks the margins the clip's colour format or size cannot take; OK
    // accepts only margins that can be cropped.
    void CheckMargins();
};
