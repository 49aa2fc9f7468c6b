#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

// Interlaced material with a known progressive truth, and field measurements.
namespace deint_test {

// A 60p source and its interlaced 30i version (ffmpeg tinterlace): frame k
// holds the first field of source frame 2k and the second of 2k+1 (TFF: the
// top field first; BFF: the bottom field first).
struct InterlacedMaterial {
    asif::ClipPtr progressive; // 2N frames
    asif::ClipPtr interlaced;  // N frames, TFF or BFF
    bool tff = true;
};

// `graph` is an ffmpeg lavfi graph making 60 frames per second of the given
// size, e.g. "testsrc2=size=1280x960:rate=60,scale=320:240".
InterlacedMaterial interlacedMaterial(const std::string& graph, bool tff, int frames, int width = 320,
                                      int height = 240);

// Camera-like material: a lavfi source rendered at four times the size and
// scaled down, so that picture detail is band-limited as a camera's.
std::string cameraLike(const std::string& source, int width = 320, int height = 240);

// The progressive frame at the time of the field of interlaced frame k with the given parity.
asif::FramePtr truthFor(const InterlacedMaterial& m, int k, bool top);

// True when rows of the given field are identical in every plane.
bool sameField(const asif::Frame& a, const asif::Frame& b, bool top);

// PSNR over the luma samples of the rows of one field; 99 when equal.
double fieldPsnr(const asif::Frame& a, const asif::Frame& b, bool top);

// The frame with the missing field filled by repeating the kept field's rows.
asif::FramePtr lineDoubled(const asif::Frame& f, bool keepTop);

// YV12 -> YUY2 keeping the field structure of the chroma rows.
asif::ClipPtr toYUY2(const asif::ClipPtr& yv12);

// A copy of the clip whose frame n carries a Decomb hint: '-' progressive,
// '+' combed, anything else no hint.
asif::ClipPtr withHints(const asif::ClipPtr& clip, const std::string& marks);

// The same frames re-served as RGB32 (only the format matters to the caller).
asif::ClipPtr asRGB32(const asif::ClipPtr& clip);

} // namespace deint_test
