#include "velto/core/save_all_overrides.h"

#include "velto/core/errors.h"
#include "velto/core/output_text.h"
#include "velto/core/override_files.h"

namespace velto {

namespace {

constexpr const char* AvsFilter = "Avisynth Scripts (*.avs)|*.avs";

vshared::UserPrompt& promptOf(const Project& project)
{
    if (!project.Prompt) throw Exception("No user prompt available for a file dialog");
    return *project.Prompt;
}

// False, after the error box, when the project has never been saved.
bool requireProjectPath(const Project& project, const std::string& message)
{
    if (!project.ProjectFileName.empty()) return true;
    if (!project.Prompt) throw Exception(message);
    project.Prompt->showError(message);
    return false;
}

} // namespace

bool SaveAllOverrides(const Project& project, const PluginContext& plugins)
{
    if (!requireProjectPath(project, "You have to save the project before saving all overrides.")) return false;
    const std::string& path = project.ProjectFileName;
    CheckProjectForScript(project); // before any file is written
    if (project.OpenMode == ProjectTypeFieldMatching) {
        SaveTOvr(project, ChangeFileExt(path, ".fh.txt"));
        if (project.WithDecimation) {
            SaveDOvr(project, ChangeFileExt(path, ".dec.txt"));
            SaveVOvr(project, ChangeFileExt(path, ".vfr.txt"));
        }
    }
    SaveAvs(project, ChangeFileExt(path, ".avs"), plugins);
    return true;
}

void SaveAvsCommand(const Project& project, const PluginContext& plugins)
{
    if (!requireProjectPath(project, "You have to save the project before saving an avs.")) return;
    auto file = promptOf(project).askSaveFile(AvsFilter, "avs", "");
    if (file) SaveAvs(project, *file, plugins);
}

void SaveSmallAvsCommand(const Project& project, const PluginContext& plugins)
{
    auto file = promptOf(project).askSaveFile(AvsFilter, "avs", "");
    if (!file) return;
    SaveSmallAvs(project, *file, plugins);
    SaveAllOverrides(project, plugins);
}

void SaveAudioAvsCommand(const Project& project, const PluginContext& plugins, uint32_t fpsNumerator,
                         uint32_t fpsDenominator)
{
    if (!requireProjectPath(project, "You have to save the project before saving an avs.")) return;
    auto file = promptOf(project).askSaveFile(AvsFilter, "avs", "");
    if (file) SaveAudioAvs(project, *file, plugins, fpsNumerator, fpsDenominator);
}

} // namespace velto
