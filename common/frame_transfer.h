#pragma once
#include "common/asif_binding.h"

#include <cstdint>

// A 32-bit image in memory, rows top-down (for instance a QImage's bits).
struct ImageView {
    uint8_t* bits;
    int bytesPerLine;
    int width;
    int height;
};

// Copies frame n of a 32-bit RGB clip (stored bottom-up) into the image, which
// must be the clip's size.
void CopyFrameToImage(IAsifClip& clip, int n, const ImageView& image);

// Weaves two frames: the image's lines H-1, H-3, ... take frame a's memory
// lines 0, 2, ...; lines H-2, H-4, ... take frame b's lines 1, 3, ....
// a == b is the single-frame copy.
void WeaveFramesToImage(IAsifClip& clip, int a, int b, const ImageView& image);
