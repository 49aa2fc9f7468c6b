#pragma once
#include "core/frame.h"
#include "filters/convert/color_matrix.h"
#include "filters/convert/conversion_kernels.h"

namespace asif {

// Whole-frame conversions between the engine's pixel types, with the row
// kernels `k`. Sizes must agree; RGB frames are bottom-up. `interlaced` keeps
// 4:2:0 chroma within its field.
void convertYV12ToYUY2(const Frame& src, Frame& dst, bool interlaced, const ConversionKernels& k);
void convertYUY2ToYV12(const Frame& src, Frame& dst, bool interlaced, const ConversionKernels& k);
void convertYV12ToRGB(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m, const ConversionKernels& k);
void convertYUY2ToRGB(const Frame& src, Frame& dst, const ColorMatrix& m, const ConversionKernels& k);
void convertRGBToYUY2(const Frame& src, Frame& dst, const ColorMatrix& m, const ConversionKernels& k);
void convertRGBToYV12(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m, const ConversionKernels& k);
void convertRGBToRGB(const Frame& src, Frame& dst); // RGB32 <-> RGB24; alpha 255

} // namespace asif
