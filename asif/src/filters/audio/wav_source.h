#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

namespace asif {

// An audio-only clip read from a RIFF WAVE file (PCM 8/16/24/32-bit or 32-bit float).
ClipPtr openWav(const std::string& path);
// Audio-only clips of one format played one after the other.
ClipPtr joinAudio(const std::vector<ClipPtr>& parts);

} // namespace asif
