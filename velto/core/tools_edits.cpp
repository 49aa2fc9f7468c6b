/*
 * Carries out each Tools-window edit inside an EditRecorder, which opens an undo step when it is
 * built and closes it when the function returns. Project fields are captured when the recorder
 * opens. Each collection the edit changes is declared through Lists before it is touched, so its
 * earlier state is kept. Several functions check their input and return before any recorder
 * exists, so an invalid call leaves no step. Section and custom-list edits then tell the project's
 * Observer, when one is set, to refresh the section list or redraw the frame.
 */
#include "velto/core/tools_edits.h"

#include "velto/core/undo_stack.h"

#include <algorithm>

namespace velto {

namespace {

// The selected custom list is the one at the collection's item index. A negative index gives
// nullptr, and every caller here checks for it.
TCustomList* selectedList(Project& project)
{
    const int index = project.CustomLists.ItemIndex();
    return index < 0 ? nullptr : project.CustomLists.Object(index);
}

// A section change alters both the section list and the frame view, so both are refreshed. Without
// an Observer, nothing is told.
void announceSections(Project& project)
{
    if (!project.Observer) return;
    project.Observer->SectionListChanged();
    project.Observer->RedrawFrame();
}

} // namespace

TPreset* NewPreset(Project& project, const std::string& name, const std::string& body)
{
    // The preset list is captured before AddPreset runs. If AddPreset leaves the list unchanged,
    // the closing recorder finds no difference and keeps no step. AddPreset's result, including
    // nullptr, is returned as is.
    EditRecorder edit(project, "New Preset");
    edit.Lists(EditPresets);
    return project.AddPreset(name, -1, body);
}

bool UpdatePresetBody(Project& project, int index, const std::string& body)
{
    // The index is checked before the recorder opens, so a bad index records nothing.
    if (index < 0 || index >= project.GetPresetCount()) return false;
    EditRecorder edit(project, "Update Preset");
    edit.Lists(EditPresets);
    project.GetPresetProperty(index)->FChain = body;
    return true;
}

void AssignPresetPlace(Project& project, PresetPlace place, int32_t id)
{
    EditRecorder edit(project, id < 0 ? "Clear Special Preset" : "Assign Preset");
    // The enum value indexes this array, so its order must follow PresetPlace. Any negative id is
    // stored as -1. No list is declared because these are project fields, which are compared with
    // the values read when the recorder opened.
    int32_t* places[] = {&project.PreTelecide, &project.PostTelecide, &project.PreDecimate, &project.PostDecimate,
                         &project.PostResize};
    *places[int(place)] = id < 0 ? -1 : id;
}

void SetSelectedSectionsPreset(Project& project, int32_t id)
{
    // FPreset is a uint8_t, so ids outside 0..255 are ignored before any step opens.
    if (id < 0 || id > 255) return;
    EditRecorder edit(project, "Section Preset");
    edit.Lists(EditSections);
    for (int i = 0; i < project.GetSectionCount(); ++i) {
        if (!project.Sections.Selected(i)) continue;
        project.GetSection(i)->FPreset = uint8_t(id);
        // The entry text is derived from the record, so it is rebuilt after the preset changes.
        project.Sections.SetText(i, project.SectionEntryText(*project.GetSection(i)));
    }
    announceSections(project);
}

int DeleteSelectedFreezeRanges(Project& project)
{
    EditRecorder edit(project, "Delete FF");
    edit.Lists(EditFreeze);
    int removed = 0;
    // Deleting from the end keeps the indexes of selected items not yet visited valid. A forward
    // pass would shift them after each removal.
    for (int i = project.Freeze.Count() - 1; i >= 0; --i) {
        if (!project.Freeze.Selected(i)) continue;
        project.Freeze.Delete(i);
        ++removed;
    }
    // The frame is redrawn only when at least one range went away.
    if (removed && project.Observer) project.Observer->RedrawFrame();
    return removed;
}

int DeleteSelectedNoDecimates(Project& project)
{
    EditRecorder edit(project, "Delete ND");
    edit.Lists(EditNoDecimate);
    int removed = 0;
    for (int i = project.NoDecimate.Count() - 1; i >= 0; --i) {
        if (!project.NoDecimate.Selected(i)) continue;
        project.DeleteNoDecimate(i); // records its frames into this step
        ++removed;
    }
    if (removed && project.Observer) project.Observer->RedrawFrame();
    return removed;
}

void SetFindValueChoice(Project& project, int32_t choice)
{
    // Only choices 0..4 are stored. VSetting is a recorded project field, so no list needs
    // declaring.
    if (choice < 0 || choice > 4) return;
    EditRecorder edit(project, "Value to use");
    project.VSetting = choice;
}

TCustomList* NewCustomList(Project& project, const std::string& name)
{
    EditRecorder edit(project, "New List");
    edit.Lists(EditCustomLists);
    TCustomList* list = project.AddCustomList(std::make_unique<TCustomList>(name));
    // The list is appended, so Count() - 1 is its index. Selecting it inside the recorder makes
    // the selection change part of the same step.
    project.CustomLists.SelectOnly(project.CustomLists.Count() - 1);
    return list;
}

bool DeleteSelectedCustomList(Project& project)
{
    const int index = project.CustomLists.ItemIndex();
    if (index < 0) return false;
    EditRecorder edit(project, "Delete List");
    edit.Lists(EditCustomLists);
    project.CustomLists.Delete(index);
    return true;
}

bool MoveSelectedCustomList(Project& project, bool up)
{
    const int index = project.CustomLists.ItemIndex();
    // other is the neighbour's index. When nothing is selected, index is -1, so moving down gives
    // other 0, which is in range. That is why index < 0 is tested on its own.
    const int other = up ? index - 1 : index + 1;
    if (index < 0 || other < 0 || other >= project.CustomLists.Count()) return false;
    EditRecorder edit(project, up ? "Move List Up" : "Move List Down");
    edit.Lists(EditCustomLists);
    project.CustomLists.Exchange(index, other);
    return true;
}

void ChooseCustomListPlacement(Project& project, uint8_t method)
{
    TCustomList* list = selectedList(project);
    if (!list || method > OutputPostResize) return;
    EditRecorder edit(project, "List Placement");
    edit.Lists(EditCustomLists);
    // Choosing the method the list already has toggles it off. A list at 2 given 2 becomes
    // OutputNone, while a list at 3 given 2 becomes 2. Values above OutputPostResize were rejected
    // before the step opened.
    list->FOutputMethod = list->FOutputMethod == method ? uint8_t(OutputNone) : method;
}

void SetCustomListTemplate(Project& project, const std::string& processing)
{
    TCustomList* list = selectedList(project);
    if (!list) return;
    EditRecorder edit(project, "List Template");
    // MergeRepeats lets consecutive steps of this name fold into one, so a run of keystrokes
    // undoes together.
    edit.Lists(EditCustomLists).MergeRepeats();
    list->FProcessing = processing;
}

void SetCustomListOutput(Project& project, const std::string& output)
{
    TCustomList* list = selectedList(project);
    if (!list) return;
    EditRecorder edit(project, "List Output File");
    edit.Lists(EditCustomLists).MergeRepeats();
    list->FOutput = output;
}

namespace {

// The valid rows, ascending and each once.
std::vector<int> entryRows(const TCustomList& list, std::vector<int> rows)
{
    // Sorting then unique removes duplicate rows, which would otherwise be deleted or copied
    // twice. Out-of-range rows are then dropped. For a list with 4 entries, {5, 2, 2, -1} becomes
    // {2}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return row < 0 || row >= list.Count(); });
    return rows;
}

} // namespace

int DeleteCustomListEntries(Project& project, const std::vector<int>& rows)
{
    TCustomList* list = selectedList(project);
    if (!list) return 0;
    const std::vector<int> doomed = entryRows(*list, rows);
    if (doomed.empty()) return 0;
    EditRecorder edit(project, "Delete Entries");
    edit.Lists(EditCustomLists);
    // Rows are deleted from the highest down, so the lower ones still point at the right entries.
    for (auto row = doomed.rbegin(); row != doomed.rend(); ++row) list->Delete(*row);
    if (project.Observer) project.Observer->RedrawFrame();
    return int(doomed.size());
}

bool MoveCustomListEntries(Project& project, const std::vector<int>& rows, int target, bool copy)
{
    TCustomList* list = selectedList(project);
    if (!list || target < 0 || target >= project.CustomLists.Count()) return false;
    TCustomList* into = project.CustomLists.Object(target);
    // Moving into the same list returns false. Copying into it is allowed and duplicates the
    // entries.
    if (into == list && !copy) return false;
    const std::vector<int> chosen = entryRows(*list, rows);
    if (chosen.empty()) return false;
    EditRecorder edit(project, copy ? "Copy Entries" : "Move Entries");
    edit.Lists(EditCustomLists);
    std::vector<TCustomRange> ranges;
    // The values are copied out before any deletion, because the deletions below change the source
    // list that GetItem reads.
    for (int row : chosen) ranges.push_back(*list->GetItem(row));
    if (!copy)
        for (auto row = chosen.rbegin(); row != chosen.rend(); ++row) list->Delete(*row);
    for (const TCustomRange& range : ranges) into->Add(range.FStartFrame, range.FEndFrame);
    // Sorting once after all the additions places the incoming entries among the target's own.
    into->Sort();
    if (project.Observer) project.Observer->RedrawFrame();
    return true;
}

int CopyCustomListEntriesToSections(Project& project, const std::vector<int>& rows)
{
    TCustomList* list = selectedList(project);
    if (!list) return 0;
    std::vector<int32_t> starts;
    for (int row : entryRows(*list, rows)) {
        const TCustomRange& range = *list->GetItem(row);
        // A negative FEndFrame is a count form, with end = start - FEndFrame - 1. For start 100
        // and FEndFrame -10, the end is 109, so 110 becomes a start. The int64_t keeps the
        // subtraction from overflowing.
        const int64_t end = range.FEndFrame < 0 ? int64_t(range.FStartFrame) - range.FEndFrame - 1 : range.FEndFrame;
        starts.push_back(range.FStartFrame);
        if (end + 1 <= project.LastFrame()) starts.push_back(int32_t(end + 1));
    }
    // This second filter is needed because FStartFrame itself may be negative or beyond the last
    // frame.
    std::erase_if(starts, [&](int32_t frame) { return frame < 0 || frame > project.LastFrame(); });
    if (starts.empty()) return 0;
    EditRecorder edit(project, "Copy to Sections");
    edit.Lists(EditSections);
    // A zero or negative FFPS falls back to 30, so the section time frame / fps stays finite.
    const double fps = project.FFPS > 0 ? project.FFPS : 30;
    int added = 0;
    for (int32_t frame : starts)
        added += project.AddSection(frame, project.SectionInfo(frame).Preset, frame / fps) ? 1 : 0;
    if (added) announceSections(project);
    return added;
}

ScriptSettings ScriptSettingsOf(const Project& project)
{
    return ScriptSettings{project.PostProcessor, project.PostThreshold, project.SharpKernel, project.TwoWayKernel,
                          project.Resizer,       project.BicubicB,      project.BicubicC,    project.Resize,
                          project.Crop,          project.DecimateType};
}

void SetScriptSettings(Project& project, const ScriptSettings& wanted)
{
    ScriptSettings settings = wanted;
    // Choices are clamped rather than rejected, so postProcessor 12 is stored as 9.
    settings.postProcessor = std::clamp(settings.postProcessor, 0, 9);
    settings.resizer = std::clamp(settings.resizer, 0, 6);
    settings.decimateType = std::clamp(settings.decimateType, 0, 1);
    const ScriptSettings old = ScriptSettingsOf(project);
    // The step is named after the control that changed.
    const char* name = old.postProcessor != settings.postProcessor ? "PostProcessor"
                       : old.postThreshold != settings.postThreshold ? "PostThreshold"
                       : old.sharp != settings.sharp                 ? "Sharp"
                       : old.twoWay != settings.twoWay               ? "TwoWay"
                       : old.resizer != settings.resizer             ? "Resizing"
                       : old.bicubicB != settings.bicubicB           ? "Bicubic b"
                       : old.bicubicC != settings.bicubicC           ? "Bicubic c"
                       : old.resize != settings.resize               ? "Resize"
                       : old.crop != settings.crop                   ? "Crop"
                       : old.decimateType != settings.decimateType   ? "Decimation"
                                                                     : nullptr;
    // When no field differs, nothing is recorded. Otherwise only the first differing control in
    // the chain above names the step.
    if (!name) return;
    EditRecorder edit(project, name);
    // Consecutive changes to the same control share a name, so they merge into one step.
    edit.MergeRepeats();
    project.PostProcessor = settings.postProcessor;
    project.PostThreshold = settings.postThreshold;
    project.SharpKernel = settings.sharp;
    project.TwoWayKernel = settings.twoWay;
    project.Resizer = settings.resizer;
    project.BicubicB = settings.bicubicB;
    project.BicubicC = settings.bicubicC;
    // Anamorphic is set to the opposite of the new Resize only when Resize actually changes. The
    // test reads Resize before it is overwritten on the next line, so the two lines must stay in
    // this order.
    if (project.Resize != settings.resize) project.Anamorphic = !settings.resize;
    project.Resize = settings.resize;
    project.Crop = settings.crop;
    project.DecimateType = settings.decimateType;
}

} // namespace velto
