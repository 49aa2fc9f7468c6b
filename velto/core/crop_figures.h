#pragma once
#include <string>

// The figures the Crop and Resize dialog shows for a crop and an output size.
namespace velto {

// The dialog's "Pixel Aspect Ratio" choices, in list order.
enum class PixelAspect { Square, Ntsc4x3, Ntsc16x9, Pal4x3, Pal16x9 };

// Width / height of one source pixel; `mplayer` takes MPlayer's figures.
double PixelAspectRatio(PixelAspect choice, bool mplayer);

struct CropFigures {
    int frameWidth = 0, frameHeight = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int resizeWidth = 640, resizeHeight = 480;
    bool anamorphic = false;
    double par = 1;

    int croppedWidth() const { return frameWidth - left - right; }
    int croppedHeight() const { return frameHeight - top - bottom; }
    // Without "Anamorphic": how far the output's shape is off the cropped
    // picture's shape, as "1.23%". With it: the display size "720x480".
    std::string AspectText() const;
    // "Crop(left,top,-right,-bottom)"; odd margins do not suit every colour format.
    std::string CropText() const;
    bool CropOdd() const { return (left | top | right | bottom) & 1; }
};

} // namespace velto
