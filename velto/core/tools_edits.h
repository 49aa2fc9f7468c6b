#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <string>
#include <vector>

// The edits of the Tools window's pages on the project's collections, each
// kept as one undo step. The window calls these rather than changing the
// collections itself, so that every change can be undone.
namespace velto {

// ---- "Presets" page ----

// "New": a preset with the lowest free id, selected ("No free slots. Only 256
// presets allowed." when none is left: nullptr).
TPreset* NewPreset(Project& project, const std::string& name, const std::string& body);
// "Update": the preset's body. False for an invalid index.
bool UpdatePresetBody(Project& project, int index, const std::string& body);

// The five special script places of "Assign to".
enum class PresetPlace { PreTelecide, PostTelecide, PreDecimate, PostDecimate, PostResize };
// "Assign to" puts a preset id into the place, "Clear" (-1) empties it.
void AssignPresetPlace(Project& project, PresetPlace place, int32_t id);

// ---- "Sections" page ----

// A click in the preset list: every selected section gets the preset.
void SetSelectedSectionsPreset(Project& project, int32_t id);

// ---- "Ranges" page ----

// "Delete FF": removes every selected freeze range; the count removed.
int DeleteSelectedFreezeRanges(Project& project);
// "Delete ND": for every selected no-decimate range, clears its frames'
// Decimate marks and removes it; the frame maps follow. The count removed.
int DeleteSelectedNoDecimates(Project& project);

// ---- "Find" page ----

// "Value to use": the choice 0..4 (FindValueChoice of frame_search.h).
void SetFindValueChoice(Project& project, int32_t choice);

// ---- "Custom Lists" page ----

// "New List" -> "Empty": appends a list with the name and selects it.
TCustomList* NewCustomList(Project& project, const std::string& name);
// "Delete List": removes the selected list. False when none is selected.
bool DeleteSelectedCustomList(Project& project);
// "Move Up" / "Move Down": exchanges the selected list with its neighbour.
bool MoveSelectedCustomList(Project& project, bool up);
// A placement item (0..5) of the selected list; choosing the one it has
// already clears it to none (255).
void ChooseCustomListPlacement(Project& project, uint8_t method);
// Typing in the template and output file edits; the keystrokes of one edit
// that follow one another undo together.
void SetCustomListTemplate(Project& project, const std::string& processing);
void SetCustomListOutput(Project& project, const std::string& output);

// The entries menu over the entries at `rows` of the selected list.
// "Delete": removes them; the count removed.
int DeleteCustomListEntries(Project& project, const std::vector<int>& rows);
// "Move To" / "Copy To": the entries go into list `target`, which is then
// sorted by start, then end. Moving into the list they are in does nothing
// (false).
bool MoveCustomListEntries(Project& project, const std::vector<int>& rows, int target, bool copy);
// "Copy to Sections": section starts at each entry's start and at the frame
// after its end (a count-form entry ends at start + count - 1), each with
// the preset of the section that held that frame; starts beyond the last
// frame are left out. The count of sections added.
int CopyCustomListEntriesToSections(Project& project, const std::vector<int>& rows);

// ---- "AVS Generation" page ----

// The page's controls whose values belong to the project.
struct ScriptSettings {
    int32_t postProcessor = 0; // "PostProcessor" 0..9
    int32_t postThreshold = 0;
    bool sharp = true, twoWay = false;
    int32_t resizer = 1; // "Resizing" 0..6
    float bicubicB = 1.0f / 3.0f, bicubicC = 1.0f / 3.0f;
    bool resize = true, crop = true;
    int32_t decimateType = 0; // "Decimation": 0 "Decimate", 1 "TDecimate"
    bool operator==(const ScriptSettings&) const = default;
};
ScriptSettings ScriptSettingsOf(const Project& project);
// Stores the values, choices clamped to their ranges; "Resize" also sets the
// crop dialog's "Anamorphic" to its opposite. An undo step named after the
// control that changed ("PostThreshold"); changes of that control that follow
// one another join it (a value typed in keystrokes).
void SetScriptSettings(Project& project, const ScriptSettings& settings);

} // namespace velto
