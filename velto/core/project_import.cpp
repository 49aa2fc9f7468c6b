/*
 * Imports presets, custom lists and common settings from another project file into an open
 * project, as the user picks them in the dialog. The file is read into an INI document, its preset
 * lines are handed to the dialog, and the chosen custom lists are parsed, all before the project
 * changes. Only after that does one edit named "Import Settings", covering presets and custom
 * lists, add the chosen presets under free names, append the lists and read the common settings.
 */
#include "velto/core/project_import.h"

#include "common/ini.h"
#include "velto/core/errors.h"
#include "velto/core/undo_stack.h"

#include <filesystem>
#include <stdexcept>

namespace velto {

namespace {

// The name itself when no preset has it yet, else the first free "name (2)", "name (3)", ...
std::string freePresetName(const Project& project, const std::string& name)
{
    // Compares exactly (case matters) against every preset name, so each probe scans all presets.
    auto taken = [&](const std::string& candidate) {
        for (int i = 0; i < project.GetPresetCount(); ++i)
            if (project.Presets.Text(i) == candidate) return true;
        return false;
    };
    std::string candidate = name;
    // Example: with "Clean" and "Clean (2)" taken, k=2 is taken too and the result is "Clean (3)".
    for (int k = 2; taken(candidate); ++k) candidate = name + " (" + std::to_string(k) + ")";
    return candidate;
}

} // namespace

bool ImportFromProject(Project& project, const std::string& fileName, PresetImportDialog& dialog)
{
    std::error_code ec;
    // A missing path, a folder, or a path that cannot be inspected (ec set) returns false with no
    // dialog and no error.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    vshared::IniDocument document;
    try {
        // Read failures arrive as std::runtime_error and are passed on as the program's Exception
        // with the same text.
        document = vshared::IniDocument::fromFile(fileName);
    } catch (const std::runtime_error& error) {
        throw Exception(error.what());
    }
    // Ill-formed preset ids throw here, before any dialog is shown.
    std::vector<PresetLine> presets = ReadPresetLines(document);
    if (presets.empty()) return false;

    PresetImportChoice choice = dialog.Choose(presets);
    if (choice.action == PresetImportChoice::Action::Cancel) return false;
    // Parsed before the project changes, so an ill-formed list changes nothing.
    std::vector<std::unique_ptr<TCustomList>> lists;
    // With the box unticked, lists stays empty and the loop below adds nothing.
    if (choice.customLists) lists = ReadCustomLists(document, false);

    EditRecorder edit(project, "Import Settings");
    edit.Lists(EditPresets | EditCustomLists);
    for (size_t i = 0; i < presets.size(); ++i) {
        // With ImportAll every line counts; otherwise an index past the end of selected counts as
        // unselected.
        const bool chosen = choice.action == PresetImportChoice::Action::ImportAll ||
                            (i < choice.selected.size() && choice.selected[i]);
        if (!chosen) continue;
        // With all 256 ids taken the project shows "No free slots" once.
        if (!project.AddPreset(freePresetName(project, presets[i].name), -1, presets[i].body)) break;
    }
    for (auto& list : lists) project.AddCustomList(std::move(list));
    if (choice.commonSettings) ReadCommonSettings(document, project);
    // True whenever the dialog was not cancelled, even if no preset was chosen.
    return true;
}

} // namespace velto
