#pragma once
#include "velto/core/project.h"

#include <string>

// The Presets page's "Delete" and "Rename" on the project's preset list.
namespace velto {

enum class PresetDeleteResult {
    Deleted,
    InUse,     // "Can't delete. Preset in use."
    IsDefault, // "Can't delete the Default preset."
    Declined,  // the user answered No
    NoPreset,  // the index names no preset
};

// Deletes the preset at `index` of the preset list. A preset that a section
// or a special place uses, and the preset with id 0, are refused with their
// error boxes; otherwise the user confirms ("Are you sure you want to delete
// the preset "name"?"); the preset before it (or the first) is selected then.
// Questions and boxes go through project.Prompt.
PresetDeleteResult DeletePreset(Project& project, int index);

// Renames the preset at `index`. An empty name or one holding a double quote
// is ignored (false). The list stays sorted by name, the renamed preset stays
// selected and the section entries are rewritten.
bool RenamePreset(Project& project, int index, const std::string& newName);

// "Rename" for the selected preset: asks for the name (input box "Preset",
// "Name:", the current name as default).
bool RenamePresetCommand(Project& project);

} // namespace velto
