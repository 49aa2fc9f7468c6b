/*
 * Replaces the project's section list with section starts read from a text log. SectionsFromFile
 * reads the file and drops blank and "#" lines. It picks one of three formats from the first line
 * and collects frame and time pairs. Inside an undo-recorded edit it then clears every section,
 * adds the found starts plus one at frame 0, and tells the observer to refresh.
 * SectionsFromFileCommand asks for the file name first.
 */
#include "velto/core/sections_from_log.h"

#include "common/text_file.h"
#include "common/vshared.h"
#include "velto/core/errors.h"
#include "velto/core/undo_stack.h"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velto {

namespace {

struct SectionStart {
    int32_t frame;
    double time;
};

std::optional<int32_t> readInteger(std::string_view text)
{
    text = vshared::trimBlanks(text);
    int32_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must consume the whole trimmed text, so "" or "12x" gives nullopt.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The intra block count of a statistics line: the text after the first ":"
// of its thirteenth token, without a closing ";".
int32_t intraBlockCount(std::string_view line)
{
    // Index 12 is the thirteenth token, split on space, CR and LF; "x:37;" yields 37.
    std::string token = vshared::token(line, 12, " \r\n");
    size_t colon = token.find(':');
    std::string value = colon == std::string::npos ? token : token.substr(colon + 1);
    if (!value.empty() && value.back() == ';') value.pop_back();
    std::optional<int32_t> count = readInteger(value);
    if (!count) throw EConvertError("'" + value + "' is not a valid integer value");
    return *count;
}

} // namespace

bool SectionsFromFile(Project& project, const std::string& fileName, int frameWidth, int frameHeight)
{
    std::string text;
    try {
        text = vshared::readTextFile(fileName);
    } catch (const std::runtime_error& error) {
        throw Exception(error.what());
    }
    std::vector<std::string_view> lines;
    for (std::string_view line : vshared::splitLines(text))
        if (!vshared::trimBlanks(line).empty() && line.front() != '#') lines.push_back(line);

    // With more kept lines than LastFrame()+10, it throws if there is no prompt; otherwise it
    // shows the error and returns false, leaving the sections untouched.
    if (int64_t(lines.size()) > int64_t(project.LastFrame()) + 10) {
        const std::string message = "Log file doesn't match the video.";
        if (!project.Prompt) throw Exception(message);
        project.Prompt->showError(message);
        return false;
    }

    // A non-positive FFPS falls back to 30 for the section times.
    const double fps = project.FFPS > 0 ? project.FFPS : 30;
    std::vector<SectionStart> starts;
    if (!lines.empty() && lines.front() == "simple section list") {
        for (size_t i = 1; i < lines.size(); ++i) {
            // A line that is not a whole integer counts as frame 0.
            int32_t frame = readInteger(lines[i]).value_or(0);
            starts.push_back({frame, frame / fps});
        }
    } else if (!lines.empty() && lines.front().size() >= 2 && lines.front()[0] == 'i' && lines.front()[1] == ' ') {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].front() == 'i') starts.push_back({int32_t(i), (int32_t(i) - 3) / fps});
    } else {
        // Counts 16x16 blocks, rounding up: 720x480 gives 45*30 = 1350, so a line needs more than
        // 1147.5 intra blocks.
        const int64_t blocks = int64_t((frameWidth + 15) / 16) * ((frameHeight + 15) / 16);
        for (size_t i = 0; i < lines.size(); ++i)
            if (intraBlockCount(lines[i]) > 0.85 * double(blocks)) starts.push_back({int32_t(i), int32_t(i) / fps});
    }

    EditRecorder edit(project, "S From File");
    edit.Lists(EditSections);
    while (project.GetSectionCount() > 0) project.DeleteSection(project.GetSectionCount() - 1);
    for (const SectionStart& start : starts) project.AddSection(start.frame, 0, start.time);
    // Frame 0 is always added, even if a start at frame 0 was already found.
    project.AddSection(0, 0, 0);
    if (project.Observer) {
        project.Observer->SectionListChanged();
        project.Observer->RedrawFrame();
    }
    return true;
}

bool SectionsFromFileCommand(Project& project, int frameWidth, int frameHeight)
{
    if (!project.Prompt) throw Exception("No user prompt available for a file dialog");
    auto file = project.Prompt->askOpenFile(FirstPassLogFilter, "");
    // A cancelled dialog returns false without reading any file.
    return file && SectionsFromFile(project, *file, frameWidth, frameHeight);
}

} // namespace velto
