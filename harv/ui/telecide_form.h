#pragma once
// "Telecide Configuration": every setting of the Telecide plugin, with a live
// preview of the job's clip through Telecide with the dialog's values.
#include "harv/core/field_matching_plugins.h"
#include "harv/ui/video_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;

class TTelecideForm : public TVideoDialog {
    Q_OBJECT
public:
    TTelecideForm(const TTelecideSettings& settings, IAsifScriptEnvironment& env, IAsifClipPtr video,
                  vshared::UserPrompt& prompt, QWidget* parent = nullptr);

    // The settings as the controls give them: a text that is not an integer
    // of 0 or more gives its fallback, a value beyond its field is clamped;
    // what the dialog does not show is taken from `old`.
    TTelecideSettings ReadBack(const TTelecideSettings& old) const;
    // The Telecide call of the preview for these settings (the script the
    // preview evaluates, for comparisons).
    static std::string PreviewScript(const std::string& source, const TTelecideSettings& s);

    QGroupBox *OrderGroup, *GuideGroup, *BackGroup;
    QButtonGroup *OrderButtons, *GuideButtons, *BackButtons;
    QLineEdit *NTEdit, *GThreshEdit, *VThreshEdit, *DThreshEdit, *BThreshEdit;
    QCheckBox *PostCheckbox, *BlendCheckbox, *ChromaCheckbox, *ShowCheckbox, *MakeDefault;
    QPushButton* OkButton;

private:
    void RefreshVideo();
    void updateEnabling();
    TTelecideSettings FSettings;
};
