#pragma once
#include "common/ini.h"
#include "velto/core/project.h"

#include <string>
#include <vector>

// The project file (".vpj"): INI text with the header section "[VELTO V2]"
// and list sections whose lines are records.
namespace velto {

// The program's caption, written as SAVEDBY.
inline constexpr const char* SavedByText = "VELTO - Version 8-134";
// The start of the SAVEDBY text of the metric collector's projects.
inline constexpr const char* CollectorSavedByPrefix = "Velto Metrics Collector";
// The integer written in the second field of a preset line (ignored on reading).
inline constexpr int PresetColorValue = -16777201;

// A preset line as read: id, name and decoded body.
struct PresetLine {
    int32_t id = -1;
    std::string name;
    std::string body;
};

// Stage 1: what is needed before the source clip exists.
struct ProjectStage1 {
    TCutRanges cuts;
    std::string lastVideoPath;
};

// What stage 2 reports for the questions after opening.
struct ProjectStage2Result {
    bool hasImportedDefaultSettings = false;
    bool hasLookedForAudio = false;
};

// Reads a project file in two stages; the caller builds the source clip between
// them (from the cut list and the video path of stage 1).
class ProjectFileReader {
public:
    // Reads and parses the file; throws EProjectFileError when it cannot be read.
    explicit ProjectFileReader(const std::string& fileName);
    explicit ProjectFileReader(vshared::IniDocument document);

    const vshared::IniDocument& Document() const { return document_; }

    ProjectStage1 ReadStage1() const;

    // Stage 2, after the caller has set up the project for the clip (SetDefaults,
    // FFPS, InitFrames to the clip's frame count, FActualFramecount): validates,
    // then fills the project. Every list section is parsed before anything is
    // stored, so a failure throws (EProjectFileError, EConvertError,
    // ERangeError, EPresetError) with the message for the user and the project
    // is closed (FreeProject): no half-loaded project remains.
    ProjectStage2Result ReadStage2(Project& project) const;

private:
    vshared::IniDocument document_;
};

// ---- pieces shared with the settings import ----

// Parses the cut list value: numbers in pairs split at ","; stops at the first
// incomplete or ill-formed pair.
TCutRanges ParseCutList(std::string_view text);
// Refuses (EProjectFileError) a cut list with a cut that ends before it
// starts or starts before frame 0, or with cuts out of order or overlapping.
void CheckCutList(const TCutRanges& cuts);
// "start,end," for every cut, the final "," dropped.
std::string FormatCutList(const TCutRanges& cuts);

// The "[PRESETS]" lines, parsed; throws EConvertError for an ill-formed id.
std::vector<PresetLine> ReadPresetLines(const vshared::IniDocument& document);
// Encodes a preset body for its line: quoted, inner quotes doubled, "^"
// removed, line ends replaced by "^".
std::string EncodePresetBody(const std::string& body);

// The custom lists "[Custom List 0]", "[Custom List 1]", ... (contiguous);
// `withRanges` false skips the range lines. Throws for ill-formed numbers.
std::vector<std::unique_ptr<TCustomList>> ReadCustomLists(const vshared::IniDocument& document, bool withRanges);

// Reads AUDIODELAY, RESIZER, BICUBIC_B, BICUBIC_C, CROP, XRES, YRES, X1, X2,
// Y1, Y2 and ANAMORPHIC into the project, missing or ill-formed values taking
// their defaults.
void ReadCommonSettings(const vshared::IniDocument& document, Project& project);

// ---- writing ----

// The whole project file text.
std::string BuildProjectText(const Project& project);

// Writes the project with the safe-save procedure: the text goes to a
// temporary file of its own beside the project (links followed), and only a
// complete temporary file replaces the old one, keeping its permissions. Throws EProjectFileError with the message for the user; the
// previous file is then intact.
void SaveProject(const Project& project, const std::string& fileName);

// The safe-save procedure for any text.
void SaveTextSafely(const std::string& text, const std::string& fileName);

} // namespace velto
