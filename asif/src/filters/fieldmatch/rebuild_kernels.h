#pragma once
#include "core/instruction_set.h"
#include <cstdint>
#include <tuple>

namespace asif {

// Row kernels of the field matchers' deinterlacing (0xFF/0 masks, rounding as
// stated). The plain versions (suffix Plain) define the results;
// rebuildKernels() gives the fastest ones the processor runs, with the same bytes.

// mask = |cur - prev| > threshold or |cur - next| > threshold.
void motionRowPlain(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width,
                    int threshold);
// mask = cur lies more than threshold above both up and down, or below both.
void spikeRowPlain(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width,
                   int threshold);
// out = (up + 2 cur + down + rounding) / 4, rounding 2 (nearest) or 0 (down).
void blendRowPlain(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width, int rounding);
// out = (up + down + rounding) / 2, rounding 1 (up) or 0 (down).
void averageRowPlain(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding);
// out = clamp(floor((9 (up1 + down1) - up3 - down3 + 8) / 16)).
void cubicRowPlain(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3, uint8_t* out,
                   int width);
// out = mask ? out : keep (per byte).
void keepUnmaskedPlain(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width);
// a |= b
void orRowPlain(uint8_t* a, const uint8_t* b, int width);

// The kernels for one instruction set.
struct RebuildKernels {
    void (*motionRow)(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width,
                      int threshold);
    void (*spikeRow)(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width,
                     int threshold);
    void (*blendRow)(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width,
                     int rounding);
    void (*averageRow)(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding);
    void (*cubicRow)(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3,
                     uint8_t* out, int width);
    void (*keepUnmasked)(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width);
    void (*orRow)(uint8_t* a, const uint8_t* b, int width);

    auto members() { return std::tie(motionRow, spikeRow, blendRow, averageRow, cubicRow, keepUnmasked, orRow); }
};

// The fastest kernels for `level`; a filter takes them once, when it is built.
RebuildKernels rebuildKernels(InstructionSet level);

// The kernels of each vector instruction set, each in its own file; null when
// this build has none.
const RebuildKernels* sse2RebuildKernels();
const RebuildKernels* avx2RebuildKernels();

} // namespace asif
