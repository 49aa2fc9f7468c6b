#include "filters/deinterlace/edge_interpolator.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace asif::deint {

namespace {

constexpr int kMaxRadius = 8;
constexpr int kWindow = 2;          // half width of the matching window
constexpr int kSlantPenalty = 8;    // per sample of slant
constexpr int kRequiredMargin = 32; // a slant must beat the vertical by this much

inline int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct Scratch {
    std::vector<int> cost;    // (2 radius + 1) rows of `count` window costs
    std::vector<int> match;   // one row of per-sample mismatches
    std::vector<uint8_t> slanted;
};

// One component: `count` samples `Stride` bytes apart. The cost of direction d
// at x compares the kept rows along the line through (x + d, -1) and
// (x - d, +1) over a small window, including the outer rows (-3, +3) on the
// same line, so that a direction must hold over four rows.
template <int Stride>
void interpolate(uint8_t* dst, const uint8_t* a3, const uint8_t* a1, const uint8_t* b1, const uint8_t* b3, int count,
                 int radius, int aa, Scratch& s)
{
    auto at = [](const uint8_t* p, int i) { return int(p[i * Stride]); };
    const int directions = 2 * radius + 1;
    s.cost.assign(size_t(directions) * size_t(count), INT_MAX);
    s.match.resize(size_t(count));
    for (int d = -radius; d <= radius; ++d) {
        const int reach = 3 * std::abs(d);
        const int first = reach, last = count - 1 - reach; // samples whose line stays inside the row
        if (last - first < 2 * kWindow) continue;
        for (int x = first; x <= last; ++x)
            s.match[size_t(x)] = 2 * std::abs(at(a1, x + d) - at(b1, x - d)) +
                                 std::abs(at(a3, x + 3 * d) - at(a1, x + d)) +
                                 std::abs(at(b1, x - d) - at(b3, x - 3 * d));
        int* cost = &s.cost[size_t(d + radius) * size_t(count)];
        int sum = 0;
        for (int x = first; x < first + 2 * kWindow; ++x) sum += s.match[size_t(x)];
        const int penalty = kSlantPenalty * std::abs(d);
        for (int x = first + kWindow; x <= last - kWindow; ++x) {
            sum += s.match[size_t(x + kWindow)];
            cost[x] = sum + penalty;
            sum -= s.match[size_t(x - kWindow)];
        }
    }

    s.slanted.assign(size_t(count), 0);
    const int* vertical = &s.cost[size_t(radius) * size_t(count)];
    for (int x = 0; x < count; ++x) {
        const int up = at(a1, x), down = at(b1, x);
        int value = clampByte((9 * (up + down) - at(a3, x) - at(b3, x) + 8) >> 4);
        if (vertical[x] != INT_MAX) {
            int best = vertical[x], bestD = 0;
            for (int d = 1; d <= radius; ++d) {
                for (int dd : {d, -d}) {
                    int c = s.cost[size_t(dd + radius) * size_t(count) + size_t(x)];
                    if (c < best) {
                        best = c;
                        bestD = dd;
                    }
                }
            }
            if (bestD != 0 && best + kRequiredMargin < vertical[x]) {
                const int d = bestD;
                int along = clampByte((9 * (at(a1, x + d) + at(b1, x - d)) - at(a3, x + 3 * d) - at(b3, x - 3 * d) + 8) >> 4);
                // A slanted edge crossing the vertical pair puts the result between them.
                if (along >= std::min(up, down) && along <= std::max(up, down)) {
                    value = along;
                    s.slanted[size_t(x)] = 1;
                }
            }
        }
        dst[x * Stride] = uint8_t(value);
    }

    if (aa <= 0) return;
    int prev = at(dst, 0);
    for (int x = 1; x + 1 < count; ++x) {
        int self = at(dst, x);
        if (s.slanted[size_t(x)]) {
            int smooth = (prev + 2 * self + at(dst, x + 1) + 2) >> 2;
            dst[x * Stride] = uint8_t(self + (aa * (smooth - self)) / 128);
        }
        prev = self;
    }
}

} // namespace

void edgeDirectedRow(uint8_t* dst, const uint8_t* a3, const uint8_t* a1, const uint8_t* b1, const uint8_t* b3,
                     int widthBytes, bool yuy2, int radius, int aa)
{
    thread_local Scratch scratch;
    radius = std::clamp(radius, 0, kMaxRadius);
    aa = std::clamp(aa, 0, 128);
    if (!yuy2) {
        interpolate<1>(dst, a3, a1, b1, b3, widthBytes, radius, aa, scratch);
        return;
    }
    interpolate<2>(dst, a3, a1, b1, b3, widthBytes / 2, radius, aa, scratch);
    interpolate<4>(dst + 1, a3 + 1, a1 + 1, b1 + 1, b3 + 1, widthBytes / 4, radius, aa, scratch);
    interpolate<4>(dst + 3, a3 + 3, a1 + 3, b1 + 3, b3 + 3, widthBytes / 4, radius, aa, scratch);
}

} // namespace asif::deint
