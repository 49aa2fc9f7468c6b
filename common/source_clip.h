#pragma once
// Turning a video file name into a clip of the script engine.
#include "common/asif_binding.h"
#include "common/filter_list.h"

#include <string>
#include <vector>

// One removed range of the video file, inclusive, in frames of the uncut file.
struct SourceCut {
    int CutStart;
    int CutEnd;
};

// Chooses the source function by the file's extension (".d2v", ".dgi", ".avs",
// ".avi", anything else through FFVideoSource), loads what it needs from the
// plugin list and invokes it with the file name.
IAsifClipPtr InvokeSourceFunction(IAsifScriptEnvironment& env, const std::string& pluginDir, const std::string& fileName,
                                  const TAvisynthFilters& list = FilterList());

// The editor's source clip: the file's clip with the cut list applied (pieces
// between the cuts joined by AlignedSplice). `actualFrameCount` receives the
// frame count before cutting.
IAsifClipPtr BuildEditorSourceClip(IAsifScriptEnvironment& env, const std::string& pluginDir, const std::string& fileName,
                                   const std::vector<SourceCut>& cuts, int& actualFrameCount,
                                   const TAvisynthFilters& list = FilterList());
