#pragma once
#include "velto/core/project.h"

#include <string>

// The small text files the filters of the generated script (or a muxer) read:
// field hints, decimation overrides, v1 timecodes, the postprocessing
// override and the output file of a custom list. The text builders return the
// whole file text (CR LF line ends); the writers replace the file in one
// piece. None of them changes the project.
namespace velto {

// One "top,bottom,+|-" line per source frame; no clamping at the ends.
std::string FieldHintText(const Project& project);
// One line per frame marked for decimation: "%d" for Decimate, "%d -" for TDecimate.
std::string DecimationOverrideText(const Project& project);
// "# timecode format v1", "Assume <rate>", then one "start,end,fps" line per
// no-decimate range in output frame numbers.
std::string TimecodeText(const Project& project);
// One "frame +|-" line per source frame.
std::string PostprocessOverrideText(const Project& project);
// One line per range of the list: its processing text with "%s" and "%e"
// (any case) replaced by the start and end frame.
std::string CustomListOutputText(const TCustomList& list);

// The writers. A failure is reported as an error box through project.Prompt
// (or thrown as velto::Exception with that text when there is no prompt).
// Field hints: "Error while saving matching file."; false on failure.
bool SaveTOvr(const Project& project, const std::string& fileName);
// Decimation overrides: "Error while saving decimation overrides"; false on failure.
bool SaveDOvr(const Project& project, const std::string& fileName);
// Timecodes: "Error when saving the timecodes.", after which the failure is
// thrown on to the caller.
void SaveVOvr(const Project& project, const std::string& fileName);
// No handler of its own: a failure is thrown (velto::Exception).
void SavePostprocessOverride(const Project& project, const std::string& fileName);
// Writes the list's output file. Refuses, with an error box, a list that is
// not of the "External File" kind ("Only custom lists of the file type may be
// explicitly saved.") and one without a file name ("No filename specified.");
// false then. A write failure is thrown.
bool SaveCustomList(const Project& project, const TCustomList& list);

// The interactive commands: ask for the file with the save dialog (overwrite
// prompt) and write it; a cancelled dialog writes nothing.
void SaveMatchesCommand(const Project& project);                // "Save Matches"
void SaveDecimateCommand(const Project& project);               // "Save Decimate"
void SaveVfrCommand(const Project& project);                    // "Save VFR", "Save &VFR"
void SavePostprocessingOverrideCommand(const Project& project); // "Save Postprocessing Override"

} // namespace velto
