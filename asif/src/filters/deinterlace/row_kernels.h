#pragma once
#include "core/instruction_set.h"
#include <cstdint>
#include <tuple>

// Row operations shared by the deinterlacers. Rows are byte arrays of `width`
// samples; "kept" rows belong to the field that stays, "ref" rows to the field
// being rebuilt. Masks hold 0xFF for moving samples and 0 for static ones.
// The plain versions (suffix Plain) define the results; rowKernels() gives the
// fastest ones the processor runs, with the same bytes.
namespace asif::deint {

// Vertical kernel: kept rows at -3, -1, +1, +3 and ref rows at -4, -2, 0, +2, +4.
// Normal: (8(k-1 + k+1) + 2 r0 - r-2 - r+2) / 16; sharp adds the outer taps.
void kernelRowPlain(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const ref[5], int width, bool sharp);
// The same with ref rows averaged from two frames: ref = (refA + refB + 1) / 2.
void kernelRowAveragedPlain(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const refA[5],
                            const uint8_t* const refB[5], int width, bool sharp);
// (-k-3 + 9 k-1 + 9 k+1 - k+3) / 16
void cubicRowPlain(uint8_t* dst, const uint8_t* const kept[4], int width);
// (a + b + 1) / 2
void averageRowPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int width);
// (up + 2 self + down + 2) / 4
void blendRowPlain(uint8_t* dst, const uint8_t* up, const uint8_t* self, const uint8_t* down, int width);

// Rows compared for motion: a sample moves when |a - b| > threshold for any pair.
struct RowPair {
    const uint8_t* a;
    const uint8_t* b;
};
constexpr int kMaxRowPairs = 8;
// mask = 0xFF where some pair (of at most kMaxRowPairs) differs by more than threshold.
void motionMaskPlain(uint8_t* mask, const RowPair* pairs, int pairCount, int threshold, int width);
// dst = self where no pair differs by more than threshold (static samples stay woven).
void keepStaticWherePlain(uint8_t* dst, const uint8_t* self, const RowPair* pairs, int pairCount, int threshold,
                          int width);
// dst = self where the mask is 0.
void keepStaticPlain(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width);
// dst = paint where the mask is set, self elsewhere; `interleaved` paints 128 on odd bytes (YUY2 chroma).
void paintMask(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width, uint8_t paint, bool interleaved);

// The kernels for one instruction set.
struct RowKernels {
    void (*kernelRow)(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const ref[5], int width, bool sharp);
    void (*kernelRowAveraged)(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const refA[5],
                              const uint8_t* const refB[5], int width, bool sharp);
    void (*cubicRow)(uint8_t* dst, const uint8_t* const kept[4], int width);
    void (*averageRow)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int width);
    void (*blendRow)(uint8_t* dst, const uint8_t* up, const uint8_t* self, const uint8_t* down, int width);
    void (*motionMask)(uint8_t* mask, const RowPair* pairs, int pairCount, int threshold, int width);
    void (*keepStaticWhere)(uint8_t* dst, const uint8_t* self, const RowPair* pairs, int pairCount, int threshold,
                            int width);
    void (*keepStatic)(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width);

    auto members() { return std::tie(kernelRow, kernelRowAveraged, cubicRow, averageRow, blendRow, motionMask, keepStaticWhere, keepStatic); }
};

// The fastest kernels for `level`; a filter takes them once, when it is built.
RowKernels rowKernels(InstructionSet level);

// The kernels of each vector instruction set, each in its own file; null when
// this build has none.
const RowKernels* sse2RowKernels();
const RowKernels* avx2RowKernels();

} // namespace asif::deint
