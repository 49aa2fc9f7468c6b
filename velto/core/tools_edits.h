#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <string>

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

} // namespace velto
