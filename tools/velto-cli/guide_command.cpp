// velto-cli guide: pattern guidance over a project's sections without a window.
#include "commands.h"
#include "common/ini.h"
#include "common/text_file.h"
#include "velto/core/editor_settings.h"
#include "velto/core/errors.h"
#include "velto/core/exact_timing.h"
#include "velto/core/pattern_guidance.h"
#include "velto/core/project.h"
#include "velto/core/project_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Printed on any argument error, and exported as guideUsage so the help command can show it.
constexpr const char* Usage =
    "usage: velto-cli guide PROJECT.vpj [--sections all|N] [--with-decimation on|off] [--timing exact]\n"
    "                       [--settings FILE]\n"
    "  --timing exact  after guidance, keep every picture once at its source time: drop only repeats\n"
    "                  (none, one or two a cycle), keep 29.97 video whole, deinterlace 59.94 video\n";

// The editor's settings file: beside the velto executable, which sits beside this one.
std::string defaultSettingsPath()
{
    std::error_code error;
    // /proc/self/exe names this executable on Linux; if it cannot be read, the bare name
    // "velto-cli" has an empty parent path, so the settings path is derived from a plain "velto"
    // with no folder.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = "velto-cli";
    return velto::EditorSettingsPath((self.parent_path() / "velto").string());
}

// The frame count after cutting: the project file lists every frame's match.
int32_t projectFrameCount(const vshared::IniDocument& document)
{
    // The project's frame count is the number of lines in its [MATCHES] section, one per frame
    // left after cutting.
    const int32_t frames = int32_t(document.sectionLines("MATCHES").size());
    if (frames == 0) throw std::runtime_error("the project holds no frames ([MATCHES] is empty)");
    // FRAMECOUNT is the uncut source length; when the key is absent it reads as -1 and the
    // cross-check below is skipped.
    const int32_t fileFrames = document.readInteger("VELTO V2", "FRAMECOUNT", -1);
    if (fileFrames >= 0) {
        int64_t kept = fileFrames;
        const velto::TCutRanges cuts = velto::ParseCutList(document.readString("VELTO V2", "CUTLIST", ""));
        velto::CheckCutList(cuts);
        for (const velto::TCutRange& cut : cuts) {
            // Each cut is clamped to the source's frames before it is counted, e.g. FRAMECOUNT 100
            // with a cut 90..120 removes only frames 90..99, leaving 90.
            const int64_t start = std::max<int64_t>(cut.CutStart, 0);
            const int64_t end = std::min<int64_t>(cut.CutEnd, int64_t(fileFrames) - 1);
            if (end >= start) kept -= end - start + 1;
        }
        // The cut-adjusted source length must equal the [MATCHES] count, or the project is refused
        // before anything is built from it.
        if (kept != frames)
            throw std::runtime_error("the project's frame lists (" + std::to_string(frames) +
                                     " frames) do not match its frame count and cut list (" + std::to_string(kept) +
                                     " frames)");
    }
    return frames;
}

} // namespace

const char* const guideUsage = Usage;

int guideCommand(const std::vector<std::string>& args)
{
    // Sections default to "all", and the --with-decimation choice stays unset unless it is given,
    // so the settings file decides it.
    std::string projectPath, sections = "all", settingsPath;
    std::optional<bool> withDecimation;
    bool exactTiming = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Each option needs a following value; an option without one, an unknown option, a bad
        // value or a second project path all fall through to the usage error with status 2.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--sections" && hasValue) sections = args[++i];
        else if (arg == "--settings" && hasValue) settingsPath = args[++i];
        else if (arg == "--with-decimation" && hasValue && (args[i + 1] == "on" || args[i + 1] == "off"))
            withDecimation = args[++i] == "on";
        else if (arg == "--timing" && hasValue && args[i + 1] == "exact") exactTiming = (++i, true);
        else if (projectPath.empty() && !arg.empty() && arg[0] != '-') projectPath = arg;
        else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    int sectionIndex = -1;
    if (sections != "all") {
        size_t used = 0;
        try {
            // `used` counts the characters std::stoi consumed, so trailing text such as "3x" fails
            // the check below; out-of-range or non-numeric input is caught and forced to fail the
            // same way.
            sectionIndex = std::stoi(sections, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // A negative index is refused here, so -1 can mean "all sections" from here on.
        if (used != sections.size() || sectionIndex < 0) {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (projectPath.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    velto::EditorSettings settings;
    if (settingsPath.empty()) {
        // With no --settings, the settings come from the editor's own settings file, so the CLI
        // guides with the same options as the window.
        settings.Load(velto::SettingsFile(defaultSettingsPath()).Ini());
    } else {
        // A settings file named on the command line must be there and readable.
        std::error_code error;
        // This throws only for a path that exists but is not a regular file; a missing path is
        // left to readTextFile.
        if (!std::filesystem::is_regular_file(settingsPath, error) && std::filesystem::exists(settingsPath, error))
            throw std::runtime_error("settings file \"" + settingsPath + "\" is not a regular file");
        settings.Load(vshared::IniFile::fromText(vshared::readTextFile(settingsPath)));
    }
    velto::PatternGuidanceOptions options;
    options.UseCCCNN = settings.PGUseCCCNN;
    options.UseCCNNN = settings.PGUseCCNNN;
    options.UseC = settings.PGUseC;
    options.TooShortWarning = settings.PatternGuidanceTooShortWarning;
    // An explicit --with-decimation wins over the settings file's decimation choice.
    options.WithDecimation = withDecimation.value_or(settings.PatterguidanceDecimation);

    velto::ProjectFileReader reader(projectPath);
    const vshared::IniDocument& document = reader.Document();
    // A missing TYPE reads as 255; any value other than the field-matching type is refused before
    // the frame lists are read.
    if (document.readInteger("VELTO V2", "TYPE", 255) != velto::ProjectTypeFieldMatching)
        throw std::runtime_error("pattern guidance needs a project of type 1 (with field matching)");
    // The frame lists are checked against FRAMECOUNT and the cut list before the project is built
    // from them.
    const int32_t frames = projectFrameCount(document);

    velto::Project project;
    project.SetDefaults();
    // No video is opened, so the frame rate is fixed at 29.97.
    project.FFPS = 30000.0 / 1001.0;
    // Without the video, the frame lists stand for it; a negative FRAMECOUNT is then refused as a mismatch.
    const int32_t fileFrames = document.readInteger("VELTO V2", "FRAMECOUNT", frames);
    project.FActualFramecount = fileFrames >= 0 ? fileFrames : frames;
    // Frame storage is sized before ReadStage2, which reads the project's per-frame data into it.
    project.InitFrames(frames);
    const velto::ProjectStage1 stage1 = reader.ReadStage1();
    project.FCuts = stage1.cuts;
    project.SourceFile = stage1.lastVideoPath;
    reader.ReadStage2(project);
    project.FFileOpen = true;
    project.ProjectFileName = projectPath;

    // Only an explicit index can be out of range; -1 for all sections passes this check.
    if (sectionIndex >= project.GetSectionCount())
        throw std::runtime_error("the project has " + std::to_string(project.GetSectionCount()) +
                                 " sections; there is no section " + std::to_string(sectionIndex));

    int32_t logKey = -1;
    int guided = 0;
    if (sectionIndex < 0) {
        velto::PatternGuidanceAllSections(project, options, settings.PGEdgeCutoff, settings.PGFrameLimit,
                                          settings.PGCPenalty);
        guided = project.GetSectionCount();
    } else {
        // SectionInfo is looked up by the section's start frame and gives the start and end frames
        // that guidance runs over.
        const velto::TSectionInfo section = project.SectionInfo(project.GetSection(sectionIndex)->FStartFrame);
        velto::PatternGuidance(project, options, section.StartFrame, section.EndFrame, settings.PGEdgeCutoff,
                               settings.PGFrameLimit, settings.PGCPenalty);
        // The section's start frame keys its log lines, so only this section's lines are printed
        // below.
        logKey = section.StartFrame;
        guided = 1;
    }

    if (exactTiming) {
        // This checks the project's own decimation flag as read from its file, not the
        // --with-decimation guidance option.
        if (!project.WithDecimation)
            throw std::runtime_error("the timing-exact mode drops frames: the project's decimation is off");
        const auto started = std::chrono::steady_clock::now();
        const velto::ExactTimingPlan plan = velto::PlanExactTiming(project);
        velto::ApplyExactTiming(project, plan);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // Kept is compared with the project's frame count after the plan has been applied.
        std::fprintf(stderr, "exact timing: %d of %d frames kept (%.1f ms)\n", plan.Kept, project.FrameCount(), ms);
    }

    // The log lines of this run, oldest first.
    for (int i = project.ErrorLog.Count() - 1; i >= 0; --i)
        if (logKey < 0 || project.ErrorLog[i] == logKey) std::printf("%s\n", project.ErrorLog.Text(i).c_str());
    // Flushing standard output first keeps the log lines ahead of the summary written to standard
    // error.
    std::fflush(stdout);

    // The guided project is written back over the file it was read from.
    velto::SaveProject(project, projectPath);
    // The summary goes to standard error, so standard output holds only the log lines.
    std::fprintf(stderr, "guided %d section%s; saved %s\n", guided, guided == 1 ? "" : "s", projectPath.c_str());
    return 0;
}
