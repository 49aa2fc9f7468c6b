#pragma once
// Everyday picture filters of presets and custom lists: blurring and
// sharpening, levels and colour adjustments, flips and borders, mixing two
// clips, temporal softening, and applying a filter to a range of frames.
#include "core/clip.h"
#include "core/function_table.h"

namespace asif {

void registerPictureAdjustments(FunctionTable& table); // Blur, Sharpen, Levels, Tweak, ColorYUV
void registerPictureLayout(FunctionTable& table);      // FlipVertical, FlipHorizontal, AddBorders
void registerClipMixing(FunctionTable& table);         // Merge, MergeLuma, MergeChroma, Overlay, TemporalSoften, ApplyRange

// What a byte of a row is, in the formats these filters take.
enum class Component { Luma, Chroma, Colour, Alpha };

// The planes of a frame of `vi` (plane codes; one for interleaved formats).
std::vector<int> planesOf(const VideoInfo& vi);
// The kind of byte x of a row of `plane`, and the distance to the same
// component of the next pixel.
Component componentAt(const VideoInfo& vi, int plane, int x);
int componentStep(const VideoInfo& vi, int plane, int x);

// YV12, YUY2, RGB32 or RGB24; else the filter's error.
void requireKnownFormat(const VideoInfo& vi, const char* filter);
void requireYUV(const VideoInfo& vi, const char* filter);

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace asif
