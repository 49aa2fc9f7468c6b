/*
 * Builds fixed-point YUV/RGB coefficients from the luma weights kr and kb of a standard, in
 * limited or full range, and picks them by matrix name.
 */
#include "filters/convert/color_matrix.h"
#include "core/function_table.h"

#include <cmath>

namespace asif {

namespace {

// Scales by 2^16 and rounds: 0.5 becomes 32768.
int fixed(double v) { return int(std::lround(v * (1 << kMatrixShift))); }

ColorMatrix makeMatrix(double kr, double kb, bool fullRange)
{
    const double kg = 1.0 - kr - kb;
    // Limited-range luma spans 219 steps (16..235) and chroma 224; full range uses all 255.
    const double lumaRange = fullRange ? 255.0 : 219.0;
    const double chromaRange = fullRange ? 255.0 : 224.0;
    const double toRgbLuma = 255.0 / lumaRange, toRgbChroma = 255.0 / chromaRange;
    const double toYuvLuma = lumaRange / 255.0, toYuvChroma = chromaRange / 255.0;
    ColorMatrix m{};
    m.yOffset = fullRange ? 0 : 16;
    m.yToRgb = fixed(toRgbLuma);
    // For Rec601 limited range, 2 * 0.701 * 255/224 = 1.596, stored as 104597.
    m.vToR = fixed(2.0 * (1.0 - kr) * toRgbChroma);
    // Green is rebuilt from U and V through kg, because it carries the remaining weight of the
    // luma.
    m.uToG = fixed(2.0 * (1.0 - kb) * kb / kg * toRgbChroma);
    m.vToG = fixed(2.0 * (1.0 - kr) * kr / kg * toRgbChroma);
    m.uToB = fixed(2.0 * (1.0 - kb) * toRgbChroma);
    m.rToY = fixed(kr * toYuvLuma);
    m.gToY = fixed(kg * toYuvLuma);
    m.bToY = fixed(kb * toYuvLuma);
    m.rToU = fixed(-kr / (2.0 * (1.0 - kb)) * toYuvChroma);
    m.gToU = fixed(-kg / (2.0 * (1.0 - kb)) * toYuvChroma);
    m.bToU = fixed(0.5 * toYuvChroma);
    m.rToV = fixed(0.5 * toYuvChroma);
    m.gToV = fixed(-kg / (2.0 * (1.0 - kr)) * toYuvChroma);
    m.bToV = fixed(-kb / (2.0 * (1.0 - kr)) * toYuvChroma);
    return m;
}

} // namespace

bool colorMatrixFromName(const std::string& name, ColorMatrix& matrix)
{
    // Names are compared case-insensitively and the first match is used; an unknown name leaves
    // matrix untouched and returns false.
    if (equalsNoCase(name, "Rec601")) matrix = makeMatrix(0.299, 0.114, false);
    else if (equalsNoCase(name, "Rec709")) matrix = makeMatrix(0.2126, 0.0722, false);
    else if (equalsNoCase(name, "PC.601")) matrix = makeMatrix(0.299, 0.114, true);
    else if (equalsNoCase(name, "PC.709")) matrix = makeMatrix(0.2126, 0.0722, true);
    else return false;
    return true;
}

} // namespace asif
