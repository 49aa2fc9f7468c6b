#pragma once
#include <string>

namespace asif {

// Integer YUV <-> RGB coefficients, 16 fractional bits.
struct ColorMatrix {
    int yOffset;           // 16 for limited range, 0 for full range
    int yToRgb;            // luma gain
    int vToR, uToG, vToG, uToB;
    int rToY, gToY, bToY;  // Y = yOffset + ...
    int rToU, gToU, bToU;  // U = 128 + ...
    int rToV, gToV, bToV;  // V = 128 + ...
};

constexpr int kMatrixShift = 16;
constexpr int kMatrixRound = 1 << (kMatrixShift - 1);

// Rec601 (default), Rec709 (limited range), PC.601, PC.709 (full range); case-insensitive.
// False for an unknown name.
bool colorMatrixFromName(const std::string& name, ColorMatrix& matrix);

} // namespace asif
