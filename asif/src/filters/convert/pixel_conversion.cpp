// Hot loops (the editor converts every displayed frame): let the compiler vectorise them.
#pragma GCC optimize("O3")

#include "filters/convert/pixel_conversion.h"
#include "filters/convert/chroma_siting.h"
#include "filters/convert/parallel_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace asif {

namespace {

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int rgbBytes(const Frame& f) { return (f.pixelType() & CS_BGR32) == CS_BGR32 ? 4 : 3; }

inline int shiftClamp(int v)
{
    v >>= kMatrixShift;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Working rows of one thread.
struct RowScratch {
    explicit RowScratch(int width) : u(size_t(width)), v(size_t(width)), pixels(size_t(width)) {}
    std::vector<int> u, v;          // chroma at full width, centred on 0
    std::vector<uint32_t> pixels;   // B, G, R, A in memory order
};

// One row of 4:2:2 samples (chroma cosited with even luma) to RGB, chroma
// interpolated horizontally for odd pixels. Plain loops over arrays, so that
// the compiler can vectorise them (with AVX2 where the processor has it).
__attribute__((target_clones("avx2", "default"))) void row422ToRgb(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out, int bpp,
                 const ColorMatrix& matrix, RowScratch& scratch)
{
    const int yOffset = matrix.yOffset, yToRgb = matrix.yToRgb, vToR = matrix.vToR, uToG = matrix.uToG,
              vToG = matrix.vToG, uToB = matrix.uToB;
    const int chromaWidth = width / 2;
    int* cu = scratch.u.data();
    int* cv = scratch.v.data();
    for (int k = 0; k < chromaWidth; ++k) {
        cu[2 * k] = u[k] - 128;
        cv[2 * k] = v[k] - 128;
    }
    for (int k = 0; k + 1 < chromaWidth; ++k) {
        cu[2 * k + 1] = ((u[k] + u[k + 1] + 1) >> 1) - 128;
        cv[2 * k + 1] = ((v[k] + v[k + 1] + 1) >> 1) - 128;
    }
    cu[width - 1] = u[chromaWidth - 1] - 128;
    cv[width - 1] = v[chromaWidth - 1] - 128;

    uint32_t* pixels = scratch.pixels.data();
    for (int x = 0; x < width; ++x) {
        const int luma = (y[x] - yOffset) * yToRgb + kMatrixRound;
        const uint32_t b = uint32_t(shiftClamp(luma + uToB * cu[x]));
        const uint32_t g = uint32_t(shiftClamp(luma - uToG * cu[x] - vToG * cv[x]));
        const uint32_t r = uint32_t(shiftClamp(luma + vToR * cv[x]));
        pixels[x] = b | g << 8 | r << 16 | 0xFF000000u;
    }
    if (bpp == 4) {
        std::memcpy(out, pixels, size_t(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++x) {
        out[3 * x] = uint8_t(pixels[x]);
        out[3 * x + 1] = uint8_t(pixels[x] >> 8);
        out[3 * x + 2] = uint8_t(pixels[x] >> 16);
    }
}

// Luma and 4:2:2 chroma rows into one YUY2 row (Y0 U Y1 V).
__attribute__((target_clones("avx2", "default"))) void pack422(const uint8_t* __restrict y,
                                                                const uint8_t* __restrict u,
                                                                const uint8_t* __restrict v, int chromaWidth,
                                                                uint8_t* __restrict out)
{
    for (int k = 0; k < chromaWidth; ++k) {
        const uint32_t word = uint32_t(y[2 * k]) | uint32_t(u[k]) << 8 | uint32_t(y[2 * k + 1]) << 16 | uint32_t(v[k]) << 24;
        std::memcpy(out + 4 * k, &word, 4);
    }
}

// One RGB row to luma and 4:2:2 chroma ([1 2 1] filter around each even pixel).
void rgbRowTo422(const uint8_t* in, int bpp, int width, uint8_t* y, uint8_t* u, uint8_t* v, const ColorMatrix& m,
                 std::vector<int>& u444, std::vector<int>& v444)
{
    u444.resize(size_t(width));
    v444.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = in + x * bpp;
        int b = p[0], g = p[1], r = p[2];
        y[x] = clampByte(m.yOffset + ((m.rToY * r + m.gToY * g + m.bToY * b + kMatrixRound) >> kMatrixShift));
        u444[size_t(x)] = m.rToU * r + m.gToU * g + m.bToU * b;
        v444[size_t(x)] = m.rToV * r + m.gToV * g + m.bToV * b;
    }
    const int chromaWidth = width / 2;
    constexpr int shift = kMatrixShift + 2;
    constexpr int round = 1 << (shift - 1);
    for (int k = 0; k < chromaWidth; ++k) {
        size_t c = size_t(2 * k), l = size_t(std::max(2 * k - 1, 0)), r = size_t(std::min(2 * k + 1, width - 1));
        u[k] = clampByte(128 + ((u444[l] + 2 * u444[c] + u444[r] + round) >> shift));
        v[k] = clampByte(128 + ((v444[l] + 2 * v444[c] + v444[r] + round) >> shift));
    }
}

long long pixelsOf(const Frame& f) { return (long long)f.width() * f.height(); }

} // namespace

void convertYV12ToYUY2(const Frame& src, Frame& dst, bool interlaced)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2, chromaRows = src.height(PLANAR_U);
    forEachRowBand(height, pixelsOf(src), 4, [&](int begin, int end) {
        std::vector<uint8_t> u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        for (int row = begin; row < end; ++row) {
            VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
            applyVerticalTaps(taps, src.read(PLANAR_U), src.pitch(PLANAR_U), 1, chromaWidth, u.data());
            applyVerticalTaps(taps, src.read(PLANAR_V), src.pitch(PLANAR_V), 1, chromaWidth, v.data());
            pack422(src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y), u.data(), v.data(), chromaWidth,
                    dst.write() + ptrdiff_t(row) * dst.pitch());
        }
    });
}

void convertYUY2ToYV12(const Frame& src, Frame& dst, bool interlaced)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    forEachRowBand(height / 2, pixelsOf(src), 2, [&](int begin, int end) {
        for (int c = begin; c < end; ++c) {
            VerticalTaps taps = downsampleTaps(c, height, interlaced);
            applyVerticalTaps(taps, src.read() + 1, src.pitch(), 4, chromaWidth,
                              dst.write(PLANAR_U) + ptrdiff_t(c) * dst.pitch(PLANAR_U));
            applyVerticalTaps(taps, src.read() + 3, src.pitch(), 4, chromaWidth,
                              dst.write(PLANAR_V) + ptrdiff_t(c) * dst.pitch(PLANAR_V));
            for (int row = 2 * c; row < 2 * c + 2; ++row) {
                const uint8_t* in = src.read() + ptrdiff_t(row) * src.pitch();
                uint8_t* y = dst.write(PLANAR_Y) + ptrdiff_t(row) * dst.pitch(PLANAR_Y);
                for (int x = 0; x < width; ++x) y[x] = in[2 * x];
            }
        }
    });
}

void convertYV12ToRGB(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m, Yv12ToRgb32Row rgb32Row)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2, chromaRows = src.height(PLANAR_U);
    const int bpp = rgbBytes(dst);
    if (bpp == 4) {
        forEachRowBand(height, pixelsOf(src), 4, [&](int begin, int end) {
            const uint8_t* u = src.read(PLANAR_U);
            const uint8_t* v = src.read(PLANAR_V);
            const ptrdiff_t uPitch = src.pitch(PLANAR_U), vPitch = src.pitch(PLANAR_V);
            for (int row = begin; row < end; ++row) {
                const VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
                const Yv12RowSources sources{src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y),
                                             u + taps.rows[0] * uPitch, u + taps.rows[1] * uPitch,
                                             v + taps.rows[0] * vPitch, v + taps.rows[1] * vPitch,
                                             taps.weights[0]};
                rgb32Row(sources, width, m, dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch());
            }
        });
        return;
    }
    forEachRowBand(height, pixelsOf(src), 4, [&](int begin, int end) {
        std::vector<uint8_t> u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        RowScratch scratch(width);
        for (int row = begin; row < end; ++row) {
            VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
            applyVerticalTaps(taps, src.read(PLANAR_U), src.pitch(PLANAR_U), 1, chromaWidth, u.data());
            applyVerticalTaps(taps, src.read(PLANAR_V), src.pitch(PLANAR_V), 1, chromaWidth, v.data());
            row422ToRgb(src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y), u.data(), v.data(), width,
                        dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch(), bpp, m, scratch);
        }
    });
}

void convertYUY2ToRGB(const Frame& src, Frame& dst, const ColorMatrix& m)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(dst);
    forEachRowBand(height, pixelsOf(src), 1, [&](int begin, int end) {
        std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        RowScratch scratch(width);
        for (int row = begin; row < end; ++row) {
            const uint8_t* in = src.read() + ptrdiff_t(row) * src.pitch();
            for (int k = 0; k < chromaWidth; ++k) {
                y[size_t(2 * k)] = in[4 * k];
                u[size_t(k)] = in[4 * k + 1];
                y[size_t(2 * k + 1)] = in[4 * k + 2];
                v[size_t(k)] = in[4 * k + 3];
            }
            row422ToRgb(y.data(), u.data(), v.data(), width, dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch(),
                        bpp, m, scratch);
        }
    });
}

void convertRGBToYUY2(const Frame& src, Frame& dst, const ColorMatrix& m)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(src);
    forEachRowBand(height, pixelsOf(src), 1, [&](int begin, int end) {
        std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        std::vector<int> u444, v444;
        for (int row = begin; row < end; ++row) {
            rgbRowTo422(src.read() + ptrdiff_t(height - 1 - row) * src.pitch(), bpp, width, y.data(), u.data(),
                        v.data(), m, u444, v444);
            pack422(y.data(), u.data(), v.data(), chromaWidth, dst.write() + ptrdiff_t(row) * dst.pitch());
        }
    });
}

void convertRGBToYV12(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(src);
    // Luma straight into the frame, chroma at 4:2:2 first, then halved vertically.
    std::vector<uint8_t> u422(size_t(chromaWidth) * size_t(height)), v422(u422.size());
    forEachRowBand(height, pixelsOf(src), 4, [&](int begin, int end) {
        std::vector<int> u444, v444;
        for (int row = begin; row < end; ++row) {
            rgbRowTo422(src.read() + ptrdiff_t(height - 1 - row) * src.pitch(), bpp, width,
                        dst.write(PLANAR_Y) + ptrdiff_t(row) * dst.pitch(PLANAR_Y),
                        u422.data() + size_t(row) * size_t(chromaWidth), v422.data() + size_t(row) * size_t(chromaWidth),
                        m, u444, v444);
        }
    });
    forEachRowBand(height / 2, pixelsOf(src), 2, [&](int begin, int end) {
        for (int c = begin; c < end; ++c) {
            VerticalTaps taps = downsampleTaps(c, height, interlaced);
            applyVerticalTaps(taps, u422.data(), chromaWidth, 1, chromaWidth,
                              dst.write(PLANAR_U) + ptrdiff_t(c) * dst.pitch(PLANAR_U));
            applyVerticalTaps(taps, v422.data(), chromaWidth, 1, chromaWidth,
                              dst.write(PLANAR_V) + ptrdiff_t(c) * dst.pitch(PLANAR_V));
        }
    });
}

void convertRGBToRGB(const Frame& src, Frame& dst)
{
    const int width = src.width(), height = src.height();
    const int inBpp = rgbBytes(src), outBpp = rgbBytes(dst);
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = src.read() + ptrdiff_t(row) * src.pitch();
        uint8_t* out = dst.write() + ptrdiff_t(row) * dst.pitch();
        for (int x = 0; x < width; ++x) {
            out[x * outBpp] = in[x * inBpp];
            out[x * outBpp + 1] = in[x * inBpp + 1];
            out[x * outBpp + 2] = in[x * inBpp + 2];
            if (outBpp == 4) out[x * outBpp + 3] = 255;
        }
    }
}

} // namespace asif
