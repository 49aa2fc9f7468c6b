#pragma once
#include "core/instruction_set.h"
#include <cstdint>
#include <tuple>

namespace asif {

// A row's deviations: the sum of those counted (above a noise floor) and of all.
struct DeviationSums {
    int64_t counted = 0;
    int64_t all = 0;
    DeviationSums& operator+=(const DeviationSums& o)
    {
        counted += o.counted;
        all += o.all;
        return *this;
    }
    bool operator==(const DeviationSums&) const = default;
};

// Row kernels shared by the field matchers. Rows are byte arrays of `width`
// samples; masks hold 0 or 0xFF per column. The plain versions (suffix Plain)
// define the results; fieldKernels() gives the fastest ones the processor runs.

// Telecide sample: kept-field rows t0, t2, t4 and the other field's rows b1,
// b3 between them. Sums |2(t0 + t2 + t4) - 3(b1 + b3)| over masked columns,
// counted where it exceeds twiceNt. When combCount is
// given, adds per masked column the number (0..2) of b1, b3 that lie more
// than 4 above or below both kept neighbours.
DeviationSums telecideSampleRowPlain(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                               const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width, int twiceNt);

// Combed-sample test of centre row c: b and d are the rows above and below
// (other field), a and e two rows away (same field). metric 0: c - b and
// c - d exceed cthresh with the same sign and |a + 4c + e - 3(b + d)| >
// 6 cthresh; metric 1: (b - c)(d - c) > cthresh^2. cthresh < 0 marks all.
// Writes 1 (combed) or 0 per column; returns whether any column is combed.
bool combRowPlain(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                  uint8_t* out, int width, int metric, int cthresh);

// How badly centre row c fits between b and d: sum over masked columns of
// |c - avg(b, d)| with the average rounded up (threeTap) or of
// |a + 4c + e - 3(b + d)|, counted where above floor.
DeviationSums deviationRowPlain(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                          const uint8_t* e, const uint8_t* mask, int width, bool threeTap, int floor);

// Counts the combed samples of a row that have combed vertical neighbours
// (mid & above & below & mask) per cell of cellBytes columns into cells.
void coherentCellsPlain(const uint8_t* above, const uint8_t* mid, const uint8_t* below, const uint8_t* mask,
                        int width, int cellBytes, uint32_t* cells);

// The kernels for one instruction set.
struct FieldKernels {
    DeviationSums (*telecideSampleRow)(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                                       const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width,
                                       int twiceNt);
    bool (*combRow)(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                    uint8_t* out, int width, int metric, int cthresh);
    DeviationSums (*deviationRow)(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                                  const uint8_t* e, const uint8_t* mask, int width, bool threeTap, int floor);
    void (*coherentCells)(const uint8_t* above, const uint8_t* mid, const uint8_t* below, const uint8_t* mask,
                          int width, int cellBytes, uint32_t* cells);

    auto members() { return std::tie(telecideSampleRow, combRow, deviationRow, coherentCells); }
};

// The fastest kernels for `level`; a filter takes them once, when it is built.
FieldKernels fieldKernels(InstructionSet level);

} // namespace asif
