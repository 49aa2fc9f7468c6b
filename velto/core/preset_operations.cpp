/*
 * Deletes and renames entries of the project's preset list. Each operation first checks its input,
 * refusing or asking through the project's prompt, and only then opens an EditRecorder and changes
 * the list. The Observer, when present, is told what changed afterwards. promptOf throws when a
 * question or box is needed and no prompt exists.
 */
#include "velto/core/preset_operations.h"

#include "velto/core/errors.h"
#include "velto/core/undo_stack.h"

#include <cctype>

namespace velto {

namespace {

vshared::UserPrompt& promptOf(const Project& project)
{
    if (!project.Prompt) throw Exception("No user prompt available for a question");
    return *project.Prompt;
}

// Orders names by their tolower() letters. A name that is a prefix of another sorts first.
bool lessNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// A preset counts as in use when any section or any of the five special slots names its id. Slots
// set to -1 never match an id that was found in the list.
bool presetInUse(const Project& project, int32_t id)
{
    for (int i = 0; i < project.GetSectionCount(); ++i)
        if (project.GetSection(i)->FPreset == id) return true;
    for (int32_t slot :
         {project.PreTelecide, project.PostTelecide, project.PreDecimate, project.PostDecimate, project.PostResize})
        if (slot == id) return true;
    return false;
}

} // namespace

PresetDeleteResult DeletePreset(Project& project, int index)
{
    if (index < 0 || index >= project.GetPresetCount()) return PresetDeleteResult::NoPreset;
    const TPreset& preset = *project.GetPresetProperty(index);
    // The in-use check comes first, so a Default preset that is in use gets the in-use message.
    if (presetInUse(project, preset.FId)) {
        promptOf(project).showError("Can't delete. Preset in use.");
        return PresetDeleteResult::InUse;
    }
    if (preset.FId == 0) {
        promptOf(project).showError("Can't delete the Default preset.");
        return PresetDeleteResult::IsDefault;
    }
    if (!promptOf(project).askYesNo("Are you sure you want to delete the preset \"" + project.Presets.Text(index) + "\"?"))
        return PresetDeleteResult::Declined;
    // The edit is opened only after every refusal and the confirmation, so a refused or declined
    // delete records nothing.
    EditRecorder edit(project, "Delete Preset");
    edit.Lists(EditPresets);
    project.Presets.Delete(index);
    // The entry before the deleted one is selected; deleting index 0 selects the new first entry.
    project.Presets.SelectOnly(index > 0 ? index - 1 : 0);
    if (project.Observer) project.Observer->PresetListChanged();
    return PresetDeleteResult::Deleted;
}

bool RenamePreset(Project& project, int index, const std::string& newName)
{
    if (index < 0 || index >= project.GetPresetCount()) return false;
    if (newName.empty() || newName.find('"') != std::string::npos) return false;
    EditRecorder edit(project, "Rename Preset");
    // Sections are part of the edit because each section entry's text contains its preset's name,
    // and UpdateSectionList below rewrites those texts.
    edit.Lists(EditPresets | EditSections);
    const bool wasCurrent = project.Presets.ItemIndex() == index;
    const bool wasSelected = project.Presets.Selected(index);
    // The preset is taken out before its new place is searched. The renamed preset goes before the
    // first name that sorts after it, so after any equal names, or at the end.
    std::unique_ptr<TPreset> preset = project.Presets.Extract(index);
    int position = project.Presets.Count();
    for (int i = 0; i < project.Presets.Count(); ++i) {
        if (lessNoCase(newName, project.Presets.Text(i))) {
            position = i;
            break;
        }
    }
    project.Presets.Insert(position, newName, std::move(preset));
    project.Presets.SetSelected(position, wasSelected);
    if (wasCurrent) project.Presets.SetItemIndex(position);
    project.UpdateSectionList();
    if (project.Observer) {
        project.Observer->PresetListChanged();
        project.Observer->SectionListChanged();
        project.Observer->RedrawFrame();
    }
    return true;
}

bool RenamePresetCommand(Project& project)
{
    const int index = project.Presets.ItemIndex();
    if (index < 0) return false;
    // A cancelled input box gives an empty optional, and the function returns false without
    // renaming.
    auto name = promptOf(project).askText("Preset", "Name:", project.Presets.Text(index));
    return name && RenamePreset(project, index, *name);
}

} // namespace velto
