#pragma once
#include "velto/core/project.h"
#include "velto/core/project_file.h"

#include <string>
#include <vector>

// Importing presets, custom lists and common script settings from another
// project file (the Project Settings Import dialog).
namespace velto {

// What the user chose in the dialog.
struct PresetImportChoice {
    enum class Action { Cancel, ImportSelected, ImportAll };
    Action action = Action::Cancel;
    std::vector<bool> selected; // per listed preset; missing entries are not selected
    bool customLists = true;    // "Custom Lists"
    bool commonSettings = true; // "Common Settings"
};

// The dialog: shows the file's presets (multi-selection, the body of a single
// selected preset in "Contents") and returns the user's choice.
class PresetImportDialog {
public:
    virtual ~PresetImportDialog() = default;
    virtual PresetImportChoice Choose(const std::vector<PresetLine>& presets) = 0;
};

// ImportFromProject: reads the file's "[PRESETS]" (a missing file or one
// without preset lines imports nothing and shows no dialog), lets the dialog
// choose, then adds the chosen presets with fresh ids, appends the file's
// custom lists without their ranges and reads AUDIODELAY, RESIZER, BICUBIC_B,
// BICUBIC_C, CROP, XRES, YRES, X1, X2, Y1, Y2 and ANAMORPHIC, as chosen.
// Ill-formed preset lines and custom lists throw as the project reader does,
// before anything changes. True when something was imported.
bool ImportFromProject(Project& project, const std::string& fileName, PresetImportDialog& dialog);

} // namespace velto
