#pragma once
#include "core/clip.h"
#include "core/instruction_set.h"

namespace asif {

// True when the clip says which field comes first (AssumeTFF/AssumeBFF, or
// its source's flags).
bool fieldOrderKnown(const VideoInfo& vi);

// The field order of a clip that does not say it, from its first frames:
// telecined film woven in the wrong order leaves two frames of every five
// without a clean weave, so the order whose best weaves fit better wins.
// Without evidence (still pictures, too few frames) top field first.
bool guessTopFieldFirst(Clip& clip, InstructionSet level);

} // namespace asif
