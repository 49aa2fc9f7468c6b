#pragma once
#include <cstdint>

namespace asif {

// Row kernels of the deinterlacers (0xFF/0 masks, rounding as stated).

// mask = |cur - prev| > threshold or |cur - next| > threshold.
void motionRow(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width, int threshold);
// mask = cur lies more than threshold above both up and down, or below both.
void spikeRow(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width, int threshold);
// out = (up + 2 cur + down + rounding) / 4, rounding 2 (nearest) or 0 (down).
void blendRow(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width, int rounding);
// out = (up + down + rounding) / 2.
void averageRow(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding);
// out = clamp((9 (up1 + down1) - up3 - down3 + 8) / 16).
void cubicRow(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3, uint8_t* out,
              int width);
// out = mask ? out : keep (per byte).
void keepUnmasked(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width);
// a |= b
void orRow(uint8_t* a, const uint8_t* b, int width);

} // namespace asif
