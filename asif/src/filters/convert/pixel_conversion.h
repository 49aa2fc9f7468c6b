#pragma once
#include "core/frame.h"
#include "filters/convert/color_matrix.h"
#include "filters/convert/yv12_rgb32_rows.h"

namespace asif {

// Whole-frame conversions between the engine's pixel types. Sizes must agree;
// RGB frames are bottom-up. `interlaced` keeps 4:2:0 chroma within its field.
void convertYV12ToYUY2(const Frame& src, Frame& dst, bool interlaced);
void convertYUY2ToYV12(const Frame& src, Frame& dst, bool interlaced);
// RGB32 or RGB24; RGB32 rows are made by `rgb32Row`.
void convertYV12ToRGB(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m,
                      Yv12ToRgb32Row rgb32Row = yv12ToRgb32RowPlain);
void convertYUY2ToRGB(const Frame& src, Frame& dst, const ColorMatrix& m);
void convertRGBToYUY2(const Frame& src, Frame& dst, const ColorMatrix& m);
void convertRGBToYV12(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m);
void convertRGBToRGB(const Frame& src, Frame& dst); // RGB32 <-> RGB24; alpha 255

} // namespace asif
