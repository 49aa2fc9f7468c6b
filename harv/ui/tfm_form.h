#pragma once
// "TFM Configuration": every setting of the TFM plugin (also used by
// "TFM+TelecideMetrics"), with a live preview through TFM.
#include "harv/core/field_matching_plugins.h"
#include "harv/ui/video_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TTFMForm : public TVideoDialog {
    Q_OBJECT
public:
    TTFMForm(const TTFMSettings& settings, IAsifScriptEnvironment& env, IAsifClipPtr video,
             vshared::UserPrompt& prompt, QWidget* parent = nullptr);

    // The settings as the controls give them (a text that is not an integer
    // gives its fallback); what the dialog does not show comes from `old`,
    // and a mode or micmatching the groups cannot show stays while its group is untouched.
    TTFMSettings ReadBack(const TTFMSettings& old) const;
    // The TFM call of the preview for these settings (for comparisons).
    static std::string PreviewScript(const std::string& source, const TTFMSettings& s);
    QString D2VFile() const { return FD2V; }

    QGroupBox *OrderGroup, *ModeGroup, *PPGroup, *FieldGroup, *SlowGroup, *MicMatchingGroup;
    QButtonGroup *OrderButtons, *ModeButtons, *PPButtons, *FieldButtons, *SlowButtons, *MicMatchingButtons;
    QLineEdit *CThreshEdit, *MIEdit, *BlockXEdit, *BlockYEdit, *MThreshEdit;
    QCheckBox *ChromaCheckbox, *MChromaCheckbox, *DisplayCheckbox, *MakeDefault;
    QPushButton *SetD2VButton, *OkButton;
    QLabel* D2VLabel;

private:
    void RefreshVideo();
    void SetD2VButtonClick();
    TTFMSettings FSettings;
    QString FD2V;
};
