#pragma once
#include "common/filter_list.h"
#include "velto/core/output_text.h"
#include "velto/core/project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The scripts the editor writes: the full script (MakeOverrideList), the small
// script, the audio script and the cut line, and the writers that put the
// loading prologue at their head.
namespace velto {

// Names of the "PostProcessor" choices and the "Resizing" choices, by index.
extern const char* const PostProcessorNames[10];
extern const char* const ResizerNames[7];

// A preset function emitted into the full script. Positions are text lines
// of the script counted from 0 (a preset body of several lines counts all of
// them): the "function PresetN(clip c) {" line and the empty line after "}".
struct PresetFunctionPosition {
    std::string name;
    int firstLine = 0;
    int endLine = 0;
};
using PresetFunctionList = std::vector<PresetFunctionPosition>;

// Where the loading prologue comes from: the plugin list, the plugin
// directory (ending with "/") and an environment (the needed filters are
// computed with force on, so the environment's functions do not matter; one is
// started when none is given).
struct PluginContext {
    std::string pluginDir;
    const TAvisynthFilters* list = nullptr; // nullptr: the program-wide FilterList()
    IAsifScriptEnvironment* env = nullptr;
};

// The full script as entries (one per line; a preset body is one entry).
// With `preview` the source is the variable "veltovideosource" and no cut is
// applied. With `functions`, every emitted preset function is recorded there.
// Throws velto::Exception("Nothing left after cutting") when the cuts remove
// every frame.
TextEntries MakeOverrideList(const Project& project, PresetFunctionList* functions, bool preview);

// The line that keeps the pieces between the cuts ("Trim(0,99)++Trim(200,999)"),
// empty without cuts.
std::string MakeCutLine(const Project& project);

// The source line: the source function for SourceFile's extension with the
// quoted path.
std::string SourceLine(const Project& project);
// The postprocessor line of the full script for the project's choice.
std::string PostProcessorLine(const Project& project);
// "Crop(left,top,-right,-bottom)" from the crop dialog's values.
std::string CropLine(const Project& project);

// The loading prologue for a script text (every plugin or script file whose
// functions the text names), each line ending with CR LF.
std::string ScriptPrologue(const std::string& scriptText, const PluginContext& plugins);

// The text the preview evaluates: the preview form of the full script (its
// preset functions recorded in `functions`) and the line "converttorgb32()".
std::string PreviewScriptText(const Project& project, PresetFunctionList* functions);

// The whole text of the full script as SaveAvs writes it and "Preview Avs"
// shows it: the loading prologue as the first entry, then the script.
std::string FullScriptText(const Project& project, const PluginContext& plugins);
// The small script's text ("Save Small AVS").
std::string SmallScriptText(const Project& project, const PluginContext& plugins);
// The audio script's text; the frame rate is the opened clip's.
std::string AudioScriptText(const Project& project, const PluginContext& plugins, uint32_t fpsNumerator,
                            uint32_t fpsDenominator);

// Refuses, with a velto::Exception that names the section or key, a project
// whose script could not run: a section or a special place (PRETELECIDE2 ..
// POSTRESIZE2) naming a preset that does not exist, or, when decimation
// applies, a DISTANCE outside the decimation filters' cycle range 2..25.
// Also refused: a file name no script string can hold exactly, a number the
// script language cannot write, and a script that would deliver no frames.
void CheckProjectForScript(const Project& project);
// Refuses, with the reason, a project whose crop or resize could not run on
// its video (the size after cutting; chroma420/chroma422: subsampled
// chroma): a crop that leaves nothing, odd crops or sizes where the chroma
// is subsampled, a field-matching project on a video too small to
// postprocess.
void CheckProjectForVideo(const Project& project, int32_t width, int32_t height, bool chroma420, bool chroma422);

// The writers; a write failure is thrown as velto::Exception.
void SaveAvs(const Project& project, const std::string& fileName, const PluginContext& plugins);
void SaveSmallAvs(const Project& project, const std::string& fileName, const PluginContext& plugins);
void SaveAudioAvs(const Project& project, const std::string& fileName, const PluginContext& plugins,
                  uint32_t fpsNumerator, uint32_t fpsDenominator);

// The number of frames the full script delivers according to the frame map:
// the source frame count, less the frames that decimation drops.
int32_t PredictedOutputFrameCount(const Project& project);

// Maps an engine failure of the previewed script to the preset it lies in:
// the message's word after the word "line", without its last character, is
// the line L (counted from 1); the first function whose firstLine <= L <=
// endLine holds it. The result is the error box text: "Error in the preset
// "name"", CR LF, "Line: " + the line within the body, two CR LF, the message.
std::optional<std::string> PresetErrorText(const std::string& message, const PresetFunctionList& functions);

} // namespace velto
