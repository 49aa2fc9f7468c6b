#pragma once
#include "core/frame.h"
#include "filters/fieldmatch/rebuild_kernels.h"
#include "filters/fieldmatch/weave.h"

namespace asif {

enum class TfmRebuild { Blend, Cubic, Ela };

// Deinterlaces a frame TFM found combed. Blend low-passes every row
// ((above + 2 self + below) / 4); Cubic and Ela rebuild the rows of one field
// from the other (4-tap cubic, or edge-directed averaging that falls back to
// the vertical average when the direction is doubtful). With motion frames
// given, only samples whose neighbourhood differs from the previous or next
// frame by more than mthresh change.
// Works on band `band` of `bands` (see bandRows), with the filter's kernels.
void tfmDeinterlace(const RebuildKernels& k, const Weave& source, Frame& out, bool rebuildOddRows, TfmRebuild kind,
                    const Frame* previous, const Frame* next, int mthresh, int band = 0, int bands = 1);

} // namespace asif
