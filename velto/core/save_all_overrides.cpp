#include "velto/core/save_all_overrides.h"

#include "velto/core/errors.h"
#include "velto/core/exact_timing.h"
#include "velto/core/output_text.h"
#include "velto/core/override_files.h"

#include "common/file_replacement.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <stdexcept>
#include <vector>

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

void reportError(const Project& project, const std::string& message)
{
    if (!project.Prompt) throw Exception(message);
    project.Prompt->showError(message);
}

// One file of the set: its name, its text and the error box of a failed write
// after which the rest is still written (empty: the failure stops the save).
struct SetFile {
    std::string name;
    std::string text;
    const char* skippedFailure = nullptr;
    const char* stoppingFailure = nullptr;
};

// Writes every file to a temporary file beside it, then puts them all in
// place one right after the other, so that a save cut short (killed,
// failed) never leaves new overrides beside an old script.
void writeSet(const Project& project, const std::vector<SetFile>& files)
{
    std::vector<std::unique_ptr<vshared::FileReplacement>> written;
    for (const SetFile& file : files) {
        try {
            // A folder in the file's place would fail the rename, after others were put in place.
            struct stat target {};
            if (::stat(file.name.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
                throw std::runtime_error("Cannot create file \"" + file.name + "\". " + std::strerror(EISDIR));
            auto replacement = std::make_unique<vshared::FileReplacement>(file.name);
            replacement->write(file.text);
            written.push_back(std::move(replacement));
        } catch (const std::runtime_error& error) {
            if (file.skippedFailure) {
                reportError(project, file.skippedFailure);
                continue;
            }
            if (file.stoppingFailure) reportError(project, file.stoppingFailure);
            throw Exception(error.what());
        }
    }
    for (const auto& replacement : written)
        if (const int error = replacement->commit())
            throw Exception("Cannot create file \"" + replacement->target() + "\". " + std::strerror(error));
}

// Refuses, before any file is written, a project whose script could not run on its video.
void checkProjectForOutput(const Project& project)
{
    CheckProjectForScript(project);
    if (!project.FOriginalVideo) return;
    const VideoInfo vi = project.FOriginalVideo->GetVideoInfo();
    const bool chroma420 = (vi.pixel_type & CS_YV12) == CS_YV12 || (vi.pixel_type & CS_I420) == CS_I420;
    CheckProjectForVideo(project, vi.width, vi.height, chroma420, (vi.pixel_type & CS_YUY2) == CS_YUY2);
}

// The override files that the full script reads, and the timecodes, beside the project.
std::vector<SetFile> overrideFiles(const Project& project)
{
    const std::string& path = project.ProjectFileName;
    std::vector<SetFile> files;
    if (project.OpenMode == ProjectTypeFieldMatching) {
        files.push_back({ChangeFileExt(path, ".fh.txt"), FieldHintText(project), "Error while saving matching file."});
        if (project.WithDecimation) {
            files.push_back({ChangeFileExt(path, ".dec.txt"), DecimationOverrideText(project),
                             "Error while saving decimation overrides"});
            files.push_back({ChangeFileExt(path, ".vfr.txt"), TimecodeText(project), nullptr,
                             "Error when saving the timecodes."});
            // The timing-exact mode adds one time per frame for where v1 ranges do not suffice.
            if (project.ExactTiming)
                files.push_back({ChangeFileExt(path, ExactTimecodesV2Extension),
                                 ExactTimecodesV2(project, BuildExactTimeline(project)), nullptr,
                                 "Error when saving the timecodes."});
        }
    }
    return files;
}

} // namespace

bool SaveAllOverrides(const Project& project, const PluginContext& plugins)
{
    if (!requireProjectPath(project, "You have to save the project before saving all overrides.")) return false;
    checkProjectForOutput(project);
    std::vector<SetFile> files = overrideFiles(project);
    files.push_back({ChangeFileExt(project.ProjectFileName, ".avs"), FullScriptText(project, plugins)});
    writeSet(project, files);
    return true;
}

void SaveAvsCommand(const Project& project, const PluginContext& plugins)
{
    if (!requireProjectPath(project, "You have to save the project before saving an avs.")) return;
    auto file = promptOf(project).askSaveFile(AvsFilter, "avs", ChangeFileExt(project.ProjectFileName, ".avs"));
    if (!file) return;
    // The script goes in place with the overrides it reads, so that it never reads stale ones.
    checkProjectForOutput(project);
    std::vector<SetFile> files = overrideFiles(project);
    files.push_back({*file, FullScriptText(project, plugins)});
    writeSet(project, files);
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
