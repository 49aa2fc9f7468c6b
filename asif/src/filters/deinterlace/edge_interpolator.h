#pragma once
#include <cstdint>

namespace asif::deint {

// Rebuilds one row of a missing field from the kept rows around it (rows -3,
// -1, +1, +3): along the best-matching edge direction within `radius`
// samples when one clearly beats the vertical, else with a vertical cubic.
// `aa` (0..128) smooths rebuilt samples that followed a slanted edge, which
// removes the remaining staircase. `yuy2` treats the row as interleaved
// Y U Y V bytes (each component interpolated on its own).
void edgeDirectedRow(uint8_t* dst, const uint8_t* a3, const uint8_t* a1, const uint8_t* b1, const uint8_t* b3,
                     int widthBytes, bool yuy2, int radius, int aa);

} // namespace asif::deint
