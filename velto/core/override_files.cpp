/*
 * Builds the text of each override file from the project and writes it to disk. Each text builder
 * collects one entry per line in a TextEntries vector and hands it to JoinEntries, so every line
 * ends in CR LF. The Save functions wrap WriteOutputFile and turn a velto::Exception into an error
 * box through reportError. The Command functions first ask for a file name through the project's
 * prompt, then call the matching Save function. None of the builders changes the project.
 */
#include "velto/core/override_files.h"

#include "common/ini.h"
#include "velto/core/errors.h"
#include "velto/core/exact_timing.h"
#include "velto/core/output_text.h"

#include <memory>
#include <vector>

namespace velto {

namespace {

// Shows the message as an error box and returns, so the caller goes on and returns its failure
// value. With no prompt, a new Exception carrying the message is thrown in place of the box.
void reportError(const Project& project, const std::string& message)
{
    if (!project.Prompt) throw Exception(message);
    project.Prompt->showError(message);
}

vshared::UserPrompt& promptOf(const Project& project)
{
    if (!project.Prompt) throw Exception("No user prompt available for a file dialog");
    return *project.Prompt;
}

// A Distance of 0 or less is treated as a cycle of 1, so the divisions by d in TimecodeText never
// divide by zero.
int32_t cycleOf(const Project& project) { return project.Distance > 0 ? project.Distance : 1; }

// Example: hintLine(4, 5, true) gives "4,5,+".
std::string hintLine(int32_t top, int32_t bottom, bool postProcess)
{
    return std::to_string(top) + "," + std::to_string(bottom) + "," + (postProcess ? "+" : "-");
}

} // namespace

std::string FieldHintText(const Project& project)
{
    TextEntries lines;
    lines.reserve(project.Frames.size());
    // Order 0 means the bottom field comes first. For frame 10 with Order 0, MatchN gives "10,11"
    // and MatchP gives "9,10". With any other Order the two values swap places. Every other match
    // code gives "10,10". Frame 0 matched p yields a top of -1.
    const bool bottomFirst = project.Order == 0;
    for (int32_t i = 0; i < project.FrameCount(); ++i) {
        const TFrame& frame = project.Frames[size_t(i)];
        int32_t top = i, bottom = i;
        if (frame.Match == MatchN) (bottomFirst ? bottom : top) = i + 1;
        else if (frame.Match == MatchP) (bottomFirst ? top : bottom) = i - 1;
        lines.push_back(hintLine(top, bottom, frame.PostProcess));
    }
    return JoinEntries(lines);
}

std::string DecimationOverrideText(const Project& project)
{
    // Example: frame 7 marked for decimation is written as "7 -" when DecimateType is 1 and as "7"
    // otherwise.
    const bool tdecimate = project.DecimateType == 1;
    TextEntries lines;
    for (int32_t i = 0; i < project.FrameCount(); ++i)
        if (project.Frames[size_t(i)].Decimate) lines.push_back(std::to_string(i) + (tdecimate ? " -" : ""));
    return JoinEntries(lines);
}

std::string TimecodeText(const Project& project)
{
    // With exact timing and decimation in effect, the exact timeline writer produces the text.
    // Otherwise the runs below are worked out by assuming that every full cycle outside the
    // no-decimate ranges keeps d - 1 frames.
    if (project.ExactTiming && project.DecimationApplies()) return ExactTimecodesV1(project, BuildExactTimeline(project));
    const int32_t d = cycleOf(project);
    std::vector<std::unique_ptr<TV1Time>> runs;
    int64_t position = 0, previousEnd = -1;
    for (const auto& item : project.NoDecimate) {
        const TDecimateInfo& range = *item.object;
        // position is the output number at which the next range starts. previousEnd begins at -1,
        // so the first gap equals the range's start. Only whole cycles of the gap count, because
        // the integer division drops a partial cycle. Example with d = 5 and a range 10..19: gap
        // 10 gives position 8 and the run 8..17. A following range 30..34 has gap 10, so its run
        // is 26..30.
        int64_t gap = range.FStartFrame - previousEnd - 1;
        position += gap / d * (d - 1);
        int64_t length = int64_t(range.FEndFrame) - range.FStartFrame;
        runs.push_back(std::make_unique<TV1Time>(int32_t(position), int32_t(position + length), project.FFPS));
        previousEnd = range.FEndFrame;
        // Frames inside a no-decimate range are all kept, so the position moves past every frame
        // of the range.
        position += length + 1;
    }
    TextEntries lines;
    lines.push_back("# timecode format v1");
    // The assumed rate is the decimated rate (d - 1) * FFPS / d, for example 29.97 * 4 / 5 =
    // 23.976. Each run line then carries the full FFPS, e.g. "8,17,29.97".
    lines.push_back("Assume " + vshared::formatFloat((d - 1) * project.FFPS / d));
    for (const auto& run : runs)
        lines.push_back(std::to_string(run->FStartFrame) + "," + std::to_string(run->FEndFrame) + "," +
                        FormatFixed(run->FFPS, 2));
    return JoinEntries(lines);
}

std::string PostprocessOverrideText(const Project& project)
{
    TextEntries lines;
    lines.reserve(project.Frames.size());
    for (int32_t i = 0; i < project.FrameCount(); ++i)
        lines.push_back(std::to_string(i) + (project.Frames[size_t(i)].PostProcess ? " +" : " -"));
    return JoinEntries(lines);
}

std::string CustomListOutputText(const TCustomList& list)
{
    TextEntries lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TCustomRange& range = *list.GetItem(i);
        // "%s" is replaced before "%e". Example: a processing text of "Trim(%s,%e)" with the range
        // 100..200 gives "Trim(100,200)".
        std::string line = ReplaceAllNoCase(list.FProcessing, "%s", std::to_string(range.FStartFrame));
        lines.push_back(ReplaceAllNoCase(line, "%e", std::to_string(range.FEndFrame)));
    }
    return JoinEntries(lines);
}

bool SaveTOvr(const Project& project, const std::string& fileName)
{
    try {
        WriteOutputFile(fileName, FieldHintText(project));
        return true;
    } catch (const Exception&) {
        reportError(project, "Error while saving matching file.");
        return false;
    }
}

bool SaveDOvr(const Project& project, const std::string& fileName)
{
    try {
        WriteOutputFile(fileName, DecimationOverrideText(project));
        return true;
    } catch (const Exception&) {
        reportError(project, "Error while saving decimation overrides");
        return false;
    }
}

void SaveVOvr(const Project& project, const std::string& fileName)
{
    try {
        WriteOutputFile(fileName, TimecodeText(project));
    } catch (const Exception&) {
        reportError(project, "Error when saving the timecodes.");
        throw;
    }
}

void SavePostprocessOverride(const Project& project, const std::string& fileName)
{
    WriteOutputFile(fileName, PostprocessOverrideText(project));
}

bool SaveCustomList(const Project& project, const TCustomList& list)
{
    if (list.FOutputMethod != OutputExternalFile) {
        reportError(project, "Only custom lists of the file type may be explicitly saved.");
        return false;
    }
    if (list.FOutput.empty()) {
        reportError(project, "No filename specified.");
        return false;
    }
    // The write is outside any handler, so a write failure reaches the caller as an exception.
    WriteOutputFile(list.FOutput, CustomListOutputText(list));
    return true;
}

void SaveMatchesCommand(const Project& project)
{
    // promptOf throws when the project has no prompt. An empty optional from the dialog means it
    // was cancelled, and then nothing is written. The bool from SaveTOvr is dropped here because
    // any failure has already been shown.
    auto file = promptOf(project).askSaveFile("Fieldhint Override (*.txt)|*.txt", "txt", "");
    if (file) SaveTOvr(project, *file);
}

void SaveDecimateCommand(const Project& project)
{
    auto file = promptOf(project).askSaveFile("Decimation Override Files (*.txt; *.dec)|*.txt; *.dec", "txt", "");
    if (file) SaveDOvr(project, *file);
}

void SaveVfrCommand(const Project& project)
{
    auto file = promptOf(project).askSaveFile("Timecode Format V1/2 (*.vfr.txt)|*.vfr.txt", "vfr.txt", "");
    if (file) SaveVOvr(project, *file);
}

void SavePostprocessingOverrideCommand(const Project& project)
{
    auto file = promptOf(project).askSaveFile("Fieldhint Override (*.txt)|*.txt", "txt", "");
    if (file) SavePostprocessOverride(project, *file);
}

} // namespace velto
