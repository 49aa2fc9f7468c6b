// Hot loops (the editor converts every displayed frame): let the compiler vectorise them.
#pragma GCC optimize("O3")

#include "filters/convert/pixel_conversion.h"
#include "filters/convert/chroma_siting.h"
#include "core/row_bands.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace asif {

namespace {

// Clamps a value to 0..255.
inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// 4 bytes a pixel when the type has every bit of CS_BGR32, otherwise 3.
int rgbBytes(const Frame& f) { return (f.pixelType() & CS_BGR32) == CS_BGR32 ? 4 : 3; }

// One row of 4:2:2 samples (chroma cosited with even luma) to RGB, chroma
// interpolated horizontally for odd pixels: the YV12 row kernel with both
// chroma rows the same. RGB24 rows are made as RGB32 in `pixels` first.
void row422ToRgb(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out, int bpp,
                 const ColorMatrix& matrix, Yv12ToRgb32Row rgb32Row, std::vector<uint8_t>& pixels)
{
    // Both chroma rows point to the same 4:2:2 row with a weight of 8, so the row kernel does no
    // vertical blending.
    const Yv12RowSources sources{y, u, u, v, v, 8};
    if (bpp == 4) {
        rgb32Row(sources, width, matrix, out);
        return;
    }
    // The kernel writes only 4-byte pixels, so RGB24 goes through this scratch row and keeps the
    // first three bytes of each pixel.
    pixels.resize(size_t(width) * 4);
    rgb32Row(sources, width, matrix, pixels.data());
    for (int x = 0; x < width; ++x) {
        out[3 * x] = pixels[size_t(4 * x)];
        out[3 * x + 1] = pixels[size_t(4 * x + 1)];
        out[3 * x + 2] = pixels[size_t(4 * x + 2)];
    }
}

// One RGB row to luma and 4:2:2 chroma ([1 2 1] filter around each even pixel).
void rgbRowTo422(const uint8_t* in, int bpp, int width, uint8_t* y, uint8_t* u, uint8_t* v, const ColorMatrix& m,
                 std::vector<int>& u444, std::vector<int>& v444)
{
    // Chroma for every pixel stays at 2^16 scale until the horizontal filter below.
    u444.resize(size_t(width));
    v444.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = in + x * bpp;
        int b = p[0], g = p[1], r = p[2];
        // White (255, 255, 255) in Rec601 limited range gives about 219 before the offset, then
        // 235.
        y[x] = clampByte(m.yOffset + ((m.rToY * r + m.gToY * g + m.bToY * b + kMatrixRound) >> kMatrixShift));
        u444[size_t(x)] = m.rToU * r + m.gToU * g + m.bToU * b;
        v444[size_t(x)] = m.rToV * r + m.gToV * g + m.bToV * b;
    }
    const int chromaWidth = width / 2;
    // Two extra bits divide by the filter's weight sum of 4 in the same shift that removes the
    // fixed-point scale.
    constexpr int shift = kMatrixShift + 2;
    constexpr int round = 1 << (shift - 1);
    for (int k = 0; k < chromaWidth; ++k) {
        // At the left edge, pixel 0 serves as its own left neighbour.
        size_t c = size_t(2 * k), l = size_t(std::max(2 * k - 1, 0)), r = size_t(std::min(2 * k + 1, width - 1));
        u[k] = clampByte(128 + ((u444[l] + 2 * u444[c] + u444[r] + round) >> shift));
        v[k] = clampByte(128 + ((v444[l] + 2 * v444[c] + v444[r] + round) >> shift));
    }
}

// The pixel count decides how many bands are worth running.
long long pixelsOf(const Frame& f) { return (long long)f.width() * f.height(); }

} // namespace

void convertYV12ToYUY2(const Frame& src, Frame& dst, bool interlaced, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2, chromaRows = src.height(PLANAR_U);
    // Bands start on multiples of 4 rows, so the rows that share interlaced chroma stay in one
    // band.
    forEachRowBand(height, pixelsOf(src), {.step = 4}, [&](int begin, int end) {
        // Each band has its own scratch rows, so threads never share them.
        std::vector<uint8_t> u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        for (int row = begin; row < end; ++row) {
            // Each output row filters two 4:2:0 chroma rows per plane into one 4:2:2 row, then
            // packs it with its luma row.
            VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
            applyVerticalTaps(taps, src.read(PLANAR_U), src.pitch(PLANAR_U), 1, chromaWidth, u.data(), k.verticalTaps);
            applyVerticalTaps(taps, src.read(PLANAR_V), src.pitch(PLANAR_V), 1, chromaWidth, v.data(), k.verticalTaps);
            k.pack422(src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y), u.data(), v.data(), chromaWidth,
                    dst.write() + ptrdiff_t(row) * dst.pitch());
        }
    });
}

void convertYUY2ToYV12(const Frame& src, Frame& dst, bool interlaced, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    // This loops over chroma rows; a step of 2 puts band edges every 4 frame rows.
    forEachRowBand(height / 2, pixelsOf(src), {.step = 2}, [&](int begin, int end) {
        for (int c = begin; c < end; ++c) {
            VerticalTaps taps = downsampleTaps(c, height, interlaced);
            // In YUY2, U is byte 1 and V is byte 3 of every 4-byte pair, hence the offset and the
            // step of 4.
            applyVerticalTaps(taps, src.read() + 1, src.pitch(), 4, chromaWidth,
                              dst.write(PLANAR_U) + ptrdiff_t(c) * dst.pitch(PLANAR_U), k.verticalTaps);
            applyVerticalTaps(taps, src.read() + 3, src.pitch(), 4, chromaWidth,
                              dst.write(PLANAR_V) + ptrdiff_t(c) * dst.pitch(PLANAR_V), k.verticalTaps);
            // Chroma row c covers luma rows 2c and 2c+1; luma is every even byte of YUY2.
            for (int row = 2 * c; row < 2 * c + 2; ++row) {
                const uint8_t* in = src.read() + ptrdiff_t(row) * src.pitch();
                uint8_t* y = dst.write(PLANAR_Y) + ptrdiff_t(row) * dst.pitch(PLANAR_Y);
                for (int x = 0; x < width; ++x) y[x] = in[2 * x];
            }
        }
    });
}

void convertYV12ToRGB(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2, chromaRows = src.height(PLANAR_U);
    const int bpp = rgbBytes(dst);
    // For RGB32 the row kernel blends the two chroma rows itself. It gets only the first weight,
    // since upsampleTaps's two weights always add to 8.
    if (bpp == 4) {
        forEachRowBand(height, pixelsOf(src), {.step = 4}, [&](int begin, int end) {
            const uint8_t* u = src.read(PLANAR_U);
            const uint8_t* v = src.read(PLANAR_V);
            const ptrdiff_t uPitch = src.pitch(PLANAR_U), vPitch = src.pitch(PLANAR_V);
            for (int row = begin; row < end; ++row) {
                const VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
                const Yv12RowSources sources{src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y),
                                             u + taps.rows[0] * uPitch, u + taps.rows[1] * uPitch,
                                             v + taps.rows[0] * vPitch, v + taps.rows[1] * vPitch,
                                             taps.weights[0]};
                // RGB rows are stored bottom-up: with a height of 480, source row 0 goes to output
                // row 479.
                k.rgb32Row(sources, width, m, dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch());
            }
        });
        return;
    }
    // RGB24 first filters chroma into 4:2:2 scratch rows, then shares the 4:2:2 row path.
    forEachRowBand(height, pixelsOf(src), {.step = 4}, [&](int begin, int end) {
        std::vector<uint8_t> u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        std::vector<uint8_t> pixels;
        for (int row = begin; row < end; ++row) {
            VerticalTaps taps = upsampleTaps(row, chromaRows, interlaced);
            applyVerticalTaps(taps, src.read(PLANAR_U), src.pitch(PLANAR_U), 1, chromaWidth, u.data(), k.verticalTaps);
            applyVerticalTaps(taps, src.read(PLANAR_V), src.pitch(PLANAR_V), 1, chromaWidth, v.data(), k.verticalTaps);
            row422ToRgb(src.read(PLANAR_Y) + ptrdiff_t(row) * src.pitch(PLANAR_Y), u.data(), v.data(), width,
                        dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch(), bpp, m, k.rgb32Row, pixels);
        }
    });
}

void convertYUY2ToRGB(const Frame& src, Frame& dst, const ColorMatrix& m, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(dst);
    // A step of 1 is enough because no rows are filtered vertically.
    forEachRowBand(height, pixelsOf(src), {.step = 1}, [&](int begin, int end) {
        std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        std::vector<uint8_t> pixels;
        for (int row = begin; row < end; ++row) {
            const uint8_t* in = src.read() + ptrdiff_t(row) * src.pitch();
            // YUY2 is split into separate Y, U and V rows for the shared 4:2:2 row path.
            for (int k = 0; k < chromaWidth; ++k) {
                y[size_t(2 * k)] = in[4 * k];
                u[size_t(k)] = in[4 * k + 1];
                y[size_t(2 * k + 1)] = in[4 * k + 2];
                v[size_t(k)] = in[4 * k + 3];
            }
            row422ToRgb(y.data(), u.data(), v.data(), width, dst.write() + ptrdiff_t(height - 1 - row) * dst.pitch(),
                        bpp, m, k.rgb32Row, pixels);
        }
    });
}

void convertRGBToYUY2(const Frame& src, Frame& dst, const ColorMatrix& m, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(src);
    forEachRowBand(height, pixelsOf(src), {.step = 1}, [&](int begin, int end) {
        std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>(chromaWidth)), v(static_cast<size_t>(chromaWidth));
        std::vector<int> u444, v444;
        for (int row = begin; row < end; ++row) {
            // The RGB source is bottom-up, so output row 0 comes from the last source row.
            rgbRowTo422(src.read() + ptrdiff_t(height - 1 - row) * src.pitch(), bpp, width, y.data(), u.data(),
                        v.data(), m, u444, v444);
            k.pack422(y.data(), u.data(), v.data(), chromaWidth, dst.write() + ptrdiff_t(row) * dst.pitch());
        }
    });
}

void convertRGBToYV12(const Frame& src, Frame& dst, bool interlaced, const ColorMatrix& m, const ConversionKernels& k)
{
    const int width = src.width(), height = src.height(), chromaWidth = width / 2;
    const int bpp = rgbBytes(src);
    // Luma straight into the frame, chroma at 4:2:2 first, then halved vertically.
    std::vector<uint8_t> u422(size_t(chromaWidth) * size_t(height)), v422(u422.size());
    forEachRowBand(height, pixelsOf(src), {.step = 4}, [&](int begin, int end) {
        std::vector<int> u444, v444;
        for (int row = begin; row < end; ++row) {
            rgbRowTo422(src.read() + ptrdiff_t(height - 1 - row) * src.pitch(), bpp, width,
                        dst.write(PLANAR_Y) + ptrdiff_t(row) * dst.pitch(PLANAR_Y),
                        u422.data() + size_t(row) * size_t(chromaWidth), v422.data() + size_t(row) * size_t(chromaWidth),
                        m, u444, v444);
        }
    });
    // The second pass is over chroma rows, with band edges every 4 frame rows.
    forEachRowBand(height / 2, pixelsOf(src), {.step = 2}, [&](int begin, int end) {
        for (int c = begin; c < end; ++c) {
            VerticalTaps taps = downsampleTaps(c, height, interlaced);
            // The scratch rows are packed, so the pitch is chromaWidth and the step is 1.
            applyVerticalTaps(taps, u422.data(), chromaWidth, 1, chromaWidth,
                              dst.write(PLANAR_U) + ptrdiff_t(c) * dst.pitch(PLANAR_U), k.verticalTaps);
            applyVerticalTaps(taps, v422.data(), chromaWidth, 1, chromaWidth,
                              dst.write(PLANAR_V) + ptrdiff_t(c) * dst.pitch(PLANAR_V), k.verticalTaps);
        }
    });
}

void convertRGBToRGB(const Frame& src, Frame& dst)
{
    const int width = src.width(), height = src.height();
    const int inBpp = rgbBytes(src), outBpp = rgbBytes(dst);
    // Both sides have the same row order, so rows are copied without flipping. Three colour bytes
    // are copied, and alpha is set to 255 for RGB32 output and dropped for RGB24.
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
