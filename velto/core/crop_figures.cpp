/*
 * Turns the Crop and Resize dialog's values into the figures it displays: a pixel aspect ratio for
 * each choice, a text for the output's shape, and the Crop call. AspectText works from the cropped
 * size and the pixel aspect ratio `par`: with "Anamorphic" it scales one side into a display size,
 * and otherwise it gives the output's shape error in percent.
 */
#include "velto/core/crop_figures.h"

#include <cmath>
#include <cstdio>

namespace velto {

double PixelAspectRatio(PixelAspect choice, bool mplayer)
{
    switch (choice) {
    case PixelAspect::Square: return 1;
    case PixelAspect::Ntsc4x3: return mplayer ? 8.0 / 9.0 : 10.0 / 11.0;
    case PixelAspect::Ntsc16x9: return mplayer ? 32.0 / 27.0 : 40.0 / 33.0;
    case PixelAspect::Pal4x3: return mplayer ? 16.0 / 15.0 : 12.0 / 11.0;
    case PixelAspect::Pal16x9: return mplayer ? 1.4222 : 16.0 / 11.0;
    }
    return 1;
}

std::string CropFigures::AspectText() const
{
    const double w = croppedWidth(), h = croppedHeight();
    char text[64];
    if (anamorphic) {
        // Only one side is stretched, e.g. 720x480 with par 10/11 keeps the width and gives
        // 480/(10/11) = 528, so the text is "720x528".
        if (par < 1) std::snprintf(text, sizeof text, "%dx%ld", int(w), std::lround(h / par));
        else std::snprintf(text, sizeof text, "%ldx%d", std::lround(w * par), int(h));
        return text;
    }
    // A zero or negative height, output height or par would divide by zero, so no figure is shown.
    if (h <= 0 || resizeHeight <= 0 || par <= 0) return "";
    // For example a 720x480 crop sized to 640x480 with par 1 gives 1.5 / 1.333 = 1.125, shown as
    // "12.50%".
    const double error = std::fabs((w / h) / ((double(resizeWidth) / resizeHeight) / par) * 100 - 100);
    std::snprintf(text, sizeof text, "%.2f%%", error);
    return text;
}

std::string CropFigures::CropText() const
{
    return "Crop(" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(-right) + "," +
           std::to_string(-bottom) + ")";
}

} // namespace velto
