#pragma once
#include "velto/core/project.h"
#include "velto/core/script_generator.h"

#include <string>

namespace velto {

// "Save All Overrides (Project Path)": beside the project file, the field
// hints (".fh.txt"), and with decimation on the decimation overrides
// (".dec.txt") and timecodes (".vfr.txt") of a type-1 project, then in every
// project type the full script (".avs"). Without a project path the error box
// "You have to save the project before saving all overrides." is shown and
// nothing is written (false). A failing field-hint or decimation file shows its
// error box and the rest is still written; a failing timecode file stops
// there (its failure is thrown on), as does a failing script. Every file is
// written completely beside its target before any replaces its old one, so a
// save that stops leaves the old set whole. A project whose script could not
// run (CheckProjectForScript, and CheckProjectForVideo with the opened
// video) is refused before anything is written.
bool SaveAllOverrides(const Project& project, const PluginContext& plugins);

// "Save Avs": needs a project path ("You have to save the project before
// saving an avs."), asks for the file and writes the full script.
void SaveAvsCommand(const Project& project, const PluginContext& plugins);
// "Save Small AVS": asks for the file, writes the small script, then saves
// all overrides.
void SaveSmallAvsCommand(const Project& project, const PluginContext& plugins);
// "Save Audio Avs": needs a project path (the same error box), asks for the
// file and writes the audio script with the opened clip's frame rate.
void SaveAudioAvsCommand(const Project& project, const PluginContext& plugins, uint32_t fpsNumerator,
                         uint32_t fpsDenominator);

} // namespace velto
