// velto-cli export: the overrides, timecodes and full script of a project,
// written beside it ("Save All Overrides (Project Path)") for batch use.
#include "commands.h"
#include "common/asif_binding.h"
#include "common/file_replacement.h"
#include "common/filter_list.h"
#include "common/source_clip.h"
#include "common/vshared.h"
#include "velto/core/editor_settings.h"
#include "velto/core/exact_timing.h"
#include "velto/core/output_text.h"
#include "velto/core/project.h"
#include "velto/core/project_file.h"
#include "velto/core/save_all_overrides.h"
#include "velto/core/script_generator.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage = "usage: velto-cli export PROJECT.vpj [--plugin-dir DIR]\n";

// Messages go to the standard error; questions are answered No / Cancel.
class ConsolePrompt : public vshared::UserPrompt {
public:
    // Counts the errors shown during export; any error makes exportCommand return 1 without
    // listing the files.
    int errors = 0;

    // Every question is refused or cancelled and every request for text, a file or a folder
    // returns nothing, so the command never waits for input.
    bool askYesNo(const std::string&) override { return false; }
    vshared::PromptAnswer askYesNoCancel(const std::string&) override { return vshared::PromptAnswer::Cancel; }
    bool askOkCancel(const std::string&) override { return false; }
    void showError(const std::string& message) override
    {
        ++errors;
        std::fprintf(stderr, "velto-cli export: %s\n", message.c_str());
    }
    void showInformation(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> askOpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> askSaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> askDirectory(const std::string&, const std::string&) override { return {}; }
};

std::string programFolder()
{
    std::error_code ec;
    // The executable's folder comes from /proc/self/exe. When that link cannot be read, the
    // current folder "." is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The video of a project: the project path without ".vpj", else the stored path.
std::string videoPath(const std::string& projectPath, const std::string& storedPath)
{
    std::error_code ec;
    // The last four characters are dropped without checking them; for example, "/v/a.mkv.vpj"
    // gives "/v/a.mkv". A path of four characters or fewer gives nothing.
    std::string derived = projectPath.size() > 4 ? projectPath.substr(0, projectPath.size() - 4) : "";
    if (!derived.empty() && fs::is_regular_file(derived, ec)) return derived;
    if (!storedPath.empty() && fs::is_regular_file(storedPath, ec)) return storedPath;
    std::string tried;
    // The error names each path that was tried. The stored path is left out when it equals the
    // derived path, so no path is named twice.
    for (const std::string& path : {derived, storedPath == derived ? std::string() : storedPath})
        if (!path.empty()) tried += (tried.empty() ? " Tried \"" : " and \"") + vshared::echo(path, 1024) + "\"";
    throw std::runtime_error("Video source not found." + (tried.empty() ? std::string(" The project names no video.") : tried + "."));
}

std::string withSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

const char* const exportUsage = Usage;

int exportCommand(const std::vector<std::string>& args)
{
    std::string projectArg, pluginDir;
    bool pluginDirGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --plugin-dir with no value after it, a second project or any other option falls
        // through to the usage text and exit code 2.
        if (args[i] == "--plugin-dir" && i + 1 < args.size()) {
            pluginDir = args[++i];
            pluginDirGiven = true;
        } else if (projectArg.empty() && args[i].rfind("--", 0) != 0) {
            projectArg = args[i];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (projectArg.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The project path is made absolute and normalized so that the derived video path and the
    // output names are compared in one form.
    const std::string projectPath = fs::absolute(projectArg).lexically_normal().string();
    // A missing project is thrown as an error rather than handled as a usage error with code 2.
    if (!fs::is_regular_file(projectPath)) throw std::runtime_error("project not found: " + projectArg);

    const std::string folder = programFolder();
    try {
        // Failing to load the filter list is reported, and the export goes on without it.
        LoadFilterList(folder + "/filterlist.txt");
    } catch (const EAsifException& error) {
        std::fprintf(stderr, "velto-cli export: %s\n", error.what());
    }
    // Without --plugin-dir, the editor's saved PluginDir is used.
    if (!pluginDirGiven) {
        velto::EditorSettings settings;
        settings.Load(velto::SettingsFile(velto::EditorSettingsPath(folder + "/velto")).Ini());
        pluginDir = settings.PluginDir;
    }
    pluginDir = withSlash(pluginDir);

    // Open the project as the editor does: cut source clip, then the project state.
    velto::ProjectFileReader reader(projectPath);
    // Stage 1 gives the cuts and the stored video path, which are needed to build the source clip
    // before the rest of the project is read.
    velto::ProjectStage1 stage1 = reader.ReadStage1();
    const std::string video = videoPath(projectPath, stage1.lastVideoPath);
    std::vector<SourceCut> cuts;
    for (const velto::TCutRange& cut : stage1.cuts) cuts.push_back({cut.CutStart, cut.CutEnd});

    TAsifScriptEnvironment env;
    int actualFrameCount = 0;
    // actualFrameCount is an output of the call, filled in while the cut clip is built.
    IAsifClipPtr clip = BuildEditorSourceClip(env, pluginDir, video, cuts, actualFrameCount);
    const VideoInfo vi = clip->GetVideoInfo();

    velto::Project project;
    ConsolePrompt prompt;
    project.Prompt = &prompt;
    project.SetDefaults();
    // A zero denominator would divide by zero, so 30 fps is used instead.
    project.FFPS = vi.fps_denominator ? double(vi.fps_numerator) / vi.fps_denominator : 30;
    project.SourceFile = video;
    project.FCuts = stage1.cuts;
    project.FActualFramecount = actualFrameCount;
    project.ProjectFileName = projectPath;
    project.FOriginalVideo = clip; // the size and format the script's crop and resize must fit
    project.InitFrames(vi.num_frames);
    // Stage 2 is read only after the project has its defaults, source, cuts and frames from the
    // clip; the frame map is rebuilt afterwards.
    reader.ReadStage2(project);
    project.UpdateFrameMap();
    project.FFileOpen = true;

    std::vector<std::string> written;
    // The list names the files the export is expected to write: the .fh.txt for field-matching
    // projects, decimation and timecode files when decimating, and the script in every case. It
    // drives both the overwrite check and the printed list.
    if (project.OpenMode == velto::ProjectTypeFieldMatching) {
        written.push_back(".fh.txt");
        if (project.WithDecimation) written.insert(written.end(), {".dec.txt", ".vfr.txt"});
        if (project.WithDecimation && project.ExactTiming) written.push_back(velto::ExactTimecodesV2Extension);
    }
    written.push_back(".avs");
    // No written file may replace the project or its video.
    for (const std::string& ext : written) {
        const std::string file = velto::ChangeFileExt(projectPath, ext);
        // An output that equals or links to the project or its video stops the export before
        // anything is written.
        for (const std::string& input : {projectPath, video})
            if (file == input || vshared::sameFile(file, input))
                throw std::runtime_error("the output \"" + file + "\" would overwrite the input \"" + input + "\"");
    }

    velto::PluginContext plugins{pluginDir, &FilterList(), &env};
    velto::SaveAllOverrides(project, plugins);
    // Errors are reported only through the prompt, so any counted error means failure.
    if (prompt.errors) return 1;

    // Each written file is printed on its own line on standard output, apart from the messages on
    // standard error, so scripts can read them.
    for (const std::string& ext : written) std::printf("%s\n", velto::ChangeFileExt(projectPath, ext).c_str());
    std::printf("output frames: %d\n", velto::PredictedOutputFrameCount(project));
    if (project.DecimationApplies() && project.ExactTiming) {
        // The file a muxer should take: the v1 ranges when they keep every frame within a field.
        const velto::ExactTimeline timeline = velto::BuildExactTimeline(project);
        const bool v1 = velto::ExactV1Suffices(project, timeline);
        // Prints the timecode file a muxer should use: the .vfr.txt when v1 is enough, otherwise
        // the exact v2 file.
        std::printf("timecodes: %s\n",
                    velto::ChangeFileExt(projectPath, v1 ? ".vfr.txt" : velto::ExactTimecodesV2Extension).c_str());
    }
    return 0;
}
