#include "velto/core/tools_edits.h"

#include "velto/core/undo_stack.h"

namespace velto {

namespace {

TCustomList* selectedList(Project& project)
{
    const int index = project.CustomLists.ItemIndex();
    return index < 0 ? nullptr : project.CustomLists.Object(index);
}

void announceSections(Project& project)
{
    if (!project.Observer) return;
    project.Observer->SectionListChanged();
    project.Observer->RedrawFrame();
}

} // namespace

TPreset* NewPreset(Project& project, const std::string& name, const std::string& body)
{
    EditRecorder edit(project, "New Preset");
    edit.Lists(EditPresets);
    return project.AddPreset(name, -1, body);
}

bool UpdatePresetBody(Project& project, int index, const std::string& body)
{
    if (index < 0 || index >= project.GetPresetCount()) return false;
    EditRecorder edit(project, "Update Preset");
    edit.Lists(EditPresets);
    project.GetPresetProperty(index)->FChain = body;
    return true;
}

void AssignPresetPlace(Project& project, PresetPlace place, int32_t id)
{
    EditRecorder edit(project, id < 0 ? "Clear Special Preset" : "Assign Preset");
    int32_t* places[] = {&project.PreTelecide, &project.PostTelecide, &project.PreDecimate, &project.PostDecimate,
                         &project.PostResize};
    *places[int(place)] = id < 0 ? -1 : id;
}

void SetSelectedSectionsPreset(Project& project, int32_t id)
{
    if (id < 0 || id > 255) return;
    EditRecorder edit(project, "Section Preset");
    edit.Lists(EditSections);
    for (int i = 0; i < project.GetSectionCount(); ++i) {
        if (!project.Sections.Selected(i)) continue;
        project.GetSection(i)->FPreset = uint8_t(id);
        project.Sections.SetText(i, project.SectionEntryText(*project.GetSection(i)));
    }
    announceSections(project);
}

int DeleteSelectedFreezeRanges(Project& project)
{
    EditRecorder edit(project, "Delete FF");
    edit.Lists(EditFreeze);
    int removed = 0;
    for (int i = project.Freeze.Count() - 1; i >= 0; --i) {
        if (!project.Freeze.Selected(i)) continue;
        project.Freeze.Delete(i);
        ++removed;
    }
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

TCustomList* NewCustomList(Project& project, const std::string& name)
{
    EditRecorder edit(project, "New List");
    edit.Lists(EditCustomLists);
    TCustomList* list = project.AddCustomList(std::make_unique<TCustomList>(name));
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
    list->FOutputMethod = list->FOutputMethod == method ? uint8_t(OutputNone) : method;
}

void SetCustomListTemplate(Project& project, const std::string& processing)
{
    TCustomList* list = selectedList(project);
    if (!list) return;
    EditRecorder edit(project, "List Template");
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

} // namespace velto
