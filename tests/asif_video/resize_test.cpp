/*
 * Tests the resize filters and the parts they are built from. Kernel shapes are checked directly,
 * and whole resizes are compared with ffmpeg's swscale on the luma plane. Flat and ramp pictures
 * must come out exact in every format, kernel and crop. Bad arguments are matched by message text.
 * The vertical column pass is compared byte for byte at every instruction level against the plain
 * version. Filters are reached by name through an Environment with positional and named Arguments,
 * and the helpers below wrap that call and gather a frame's luma rows.
 */
#include "video_helpers.h"

#include "filters/resize/column_kernels.h"
#include "filters/resize/resampling_kernel.h"
#include "filters/resize/resampling_program.h"
#include "fixtures.h"
#include "instruction_levels.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace asif;
using namespace video_test;
using testing_support::ffmpegFixture;
using testing_support::makeClip;
using testing_support::videoInfo;

namespace {

// Calls the named function through the environment and unwraps the result as a clip, so each case
// can go straight to vi() or getFrame.
ClipPtr call(Environment& env, const char* function, std::vector<Argument> args)
{
    return env.call(function, args).asClip();
}

// Packs the luma plane into width × height bytes, so it lines up with the Y plane of ffmpeg's raw
// yuv420p output.
Bytes lumaOf(const Frame& f)
{
    Bytes out;
    // Copies only rowSize bytes of each row and skips everything out to pitch, so padding never
    // reaches the comparison.
    for (int y = 0; y < f.height(PLANAR_Y); ++y)
        out.insert(out.end(), f.read(PLANAR_Y) + y * f.pitch(PLANAR_Y), f.read(PLANAR_Y) + y * f.pitch(PLANAR_Y) + f.rowSize(PLANAR_Y));
    return out;
}

} // namespace

// Interpolating kernels are 1 at 0 and 0 at the other integers; the pieces join continuously.
TEST(ResizeKernels, ShapesFollowTheirDefinitions)
{
    // support is the distance beyond which f must be exactly 0. interpolating selects the extra
    // checks that f is 1 at 0 and 0 at each integer up to support.
    struct Case {
        const char* name;
        ResamplingKernel kernel;
        double support;
        bool interpolating;
    };
    const Case cases[] = {
        {"bilinear", bilinearKernel(), 1, true},
        {"bicubic 0 0.5", bicubicKernel(0, 0.5), 2, true},
        {"lanczos 3", lanczosKernel(3), 3, true},
        {"lanczos 0 taps clamps to 1", lanczosKernel(0), 1, true},
        {"spline16", spline16Kernel(), 2, true},
        {"spline36", spline36Kernel(), 3, true},
        {"gauss", gaussKernel(30), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kernel.support, c.support);
        if (c.interpolating) {
            EXPECT_NEAR(c.kernel.f(0.0), 1.0, 1e-9);
            // The range runs up to and including support, so an interpolating kernel must also be
            // exactly 0 at its own edge. For lanczos 3 that means zero at 1, 2 and 3.
            for (int k = 1; k <= int(c.support); ++k) EXPECT_NEAR(c.kernel.f(k), 0.0, 1e-9) << k;
        }
        // Piecewise kernels switch formulas at interior integers. Values 1e-9 either side of each
        // k from 1 to support − 1 must agree within 1e-6. The edge at support itself is left to
        // the next check.
        for (int k = 1; k < int(c.support); ++k) EXPECT_NEAR(c.kernel.f(k - 1e-9), c.kernel.f(k + 1e-9), 1e-6) << k;
        EXPECT_EQ(c.kernel.f(c.support + 0.01), 0.0);
    }
    // Mitchell-Netravali 1/3, 1/3 is not interpolating: 8/9 at 0, 1/18 at 1.
    EXPECT_NEAR(bicubicKernel(1.0 / 3, 1.0 / 3).f(0), 8.0 / 9.0, 1e-9);
    EXPECT_NEAR(bicubicKernel(1.0 / 3, 1.0 / 3).f(1), 1.0 / 18.0, 1e-9);
    // The test expects parameters 1000 and 100 to give the same value at 1, so raising the
    // parameter past 100 changes nothing there.
    EXPECT_NEAR(gaussKernel(30).f(1), 0.125, 1e-9);
    EXPECT_NEAR(gaussKernel(1000).f(1), gaussKernel(100).f(1), 1e-12);
}

// Against swscale on the luma of a test picture, down and up. Tolerance: 3 levels
// at most, 0.3 on average: swscale keeps 15-bit samples between its passes and
// quantises weights its own way, while we round (and at sharp edges clip the
// overshoot of negative lobes) to 8 bits after the first pass.
TEST(ResizeVsFfmpeg, LumaAgreesWithSwscale)
{
    // ffv1 is lossless, so both decoders start from identical pixels. Two 96x64 yuv420p frames are
    // enough to show a difference.
    const std::string path = ffmpegFixture("resize_src.mkv", "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 2 "
                                                             "-pix_fmt yuv420p -c:v ffv1");
    Environment env;
    ClipPtr src = callSource(env, "FFVideoSource", path);
    struct Case {
        const char* function;
        std::vector<Argument> extra;
        const char* swsFlags;
        int width, height;
    };
    // Each kernel is tried both smaller and larger than the 96x64 source, for example 48x32 down
    // and 160x112 up for bilinear.
    const Case cases[] = {
        {"BilinearResize", {}, "bilinear", 48, 32},
        {"BilinearResize", {}, "bilinear", 160, 112},
        {"BicubicResize", {{"b", Value(0.0f)}, {"c", Value(0.6f)}}, "bicubic", 64, 40},
        {"BicubicResize", {{"b", Value(0.0f)}, {"c", Value(0.6f)}}, "bicubic", 144, 96},
        {"LanczosResize", {}, "lanczos", 72, 48},
        {"LanczosResize", {}, "lanczos", 128, 80},
        {"GaussResize", {}, "gauss", 64, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // The source and target size are positional. Kernel parameters such as b and c are
        // appended after them as named arguments.
        std::vector<Argument> args{{"", Value(src)}, {"", Value(c.width)}, {"", Value(c.height)}};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ClipPtr resized = call(env, c.function, args);
        ASSERT_EQ(resized->vi().width, c.width);
        ASSERT_EQ(resized->vi().height, c.height);
        // ffmpeg returns whole yuv420p frames of lumaBytes × 3 / 2 bytes. For 48x32 that is 1536
        // luma + 2 × 384 chroma = 2304, and only the first 1536 bytes (the Y plane) are compared.
        size_t lumaBytes = size_t(c.width) * c.height;
        std::vector<Bytes> expected =
            ffmpegFrames(path, "yuv420p", lumaBytes * 3 / 2,
                         "-vf scale=" + std::to_string(c.width) + ":" + std::to_string(c.height) +
                             ":flags=" + c.swsFlags + "+accurate_rnd+bitexact");
        ASSERT_EQ(expected.size(), 2u);
        for (int n = 0; n < 2; ++n) {
            Bytes expectedLuma(expected[size_t(n)].begin(), expected[size_t(n)].begin() + ptrdiff_t(lumaBytes));
            Difference d = compareBytes(lumaOf(*resized->getFrame(n)), expectedLuma);
            EXPECT_LE(d.max, 3) << "frame " << n;
            EXPECT_LE(d.mean, 0.3) << "frame " << n;
        }
    }
}

// Flat pictures stay flat in every format and with every kernel, crops included.
TEST(ResizeFormats, FlatPicturesStayFlat)
{
    Environment env;
    const int32_t types[] = {CS_YV12, CS_YUY2, CS_BGR32, CS_BGR24};
    const char* functions[] = {"BilinearResize", "BicubicResize", "LanczosResize", "Lanczos4Resize",
                               "Spline16Resize", "Spline36Resize", "GaussResize"};
    for (int32_t type : types) {
        VideoInfo vi = videoInfo(40, 24, type, 1);
        // Every channel flat (YV12: luma columns differ on purpose, chroma flat).
        const int bpp = type == CS_BGR32 ? 4 : type == CS_BGR24 ? 3 : type == CS_YUY2 ? 2 : 1;
        ClipPtr flat = makeClip(vi, [bpp](int, int plane, int x, int) -> uint8_t {
            return uint8_t(plane == 0 ? 60 + x % bpp * 30 : 200);
        });
        for (const char* f : functions) {
            SCOPED_TRACE(std::string(f) + " type " + std::to_string(type));
            // 40x24 becomes 26x38, a different scale on each axis. The crop starts at (1.5, 2.25),
            // and src_width −3 cuts 3 columns off the right, leaving a 35.5-column source area.
            ClipPtr out = call(env, f, {{"", Value(flat)}, {"", Value(26)}, {"", Value(38)}, {"src_left", Value(1.5f)},
                                        {"src_top", Value(2.25f)}, {"src_width", Value(-3.0f)}});
            FramePtr a = flat->getFrame(0), b = out->getFrame(0);
            ASSERT_EQ(b->width(), 26);
            ASSERT_EQ(b->height(), 38);
            for (int i = 0; i < b->planeCount(); ++i) {
                int p = Frame::planeCode(i);
                for (int y = 0; y < b->height(p); ++y)
                    for (int x = 0; x < b->rowSize(p); ++x) {
                        // YV12 luma is skipped. Only its chroma planes, all 200, are held to an
                        // exact match.
                        if (type == CS_YV12 && i == 0) continue;
                        // For packed formats, byte x of any output row must equal byte x % bpp of
                        // the source's first row. The normalised weights of every output pixel
                        // must therefore reproduce a constant with no rounding drift.
                        int expected = type == CS_YV12 ? 200 : a->read()[x % bpp];
                        ASSERT_EQ(b->read(p)[y * b->pitch(p) + x], expected) << "plane " << i << " at " << x << "," << y;
                    }
            }
        }
    }
}

// Sub-pixel crops: an integer offset at scale 1 copies pixels; RGB keeps its bottom-up rows.
TEST(ResizeCrop, OffsetsSelectTheRightPixels)
{
    Environment env;
    VideoInfo vi = videoInfo(32, 16, CS_YV12, 1);
    // The ramp x × 5 + y × 3 peaks at 155 + 45 = 200 at (31, 15), so it never wraps past 255.
    ClipPtr ramp = makeClip(vi, [](int, int plane, int x, int y) -> uint8_t { return uint8_t(plane == 0 ? x * 5 + y * 3 : 128); });
    // Same size, shifted by (4, 2): interior pixels are the source's, moved.
    ClipPtr shifted = call(env, "BilinearResize", {{"", Value(ramp)}, {"", Value(32)}, {"", Value(16)},
                                                   {"src_left", Value(4.0f)}, {"src_top", Value(2.0f)}});
    FramePtr s = shifted->getFrame(0);
    // Source positions stay within x + 4 ≤ 29 and y + 2 ≤ 13, away from the edges where the
    // shifted window runs out of picture. At scale 1 with an integer offset, bilinear samples
    // exactly on source pixels.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 26; ++x) ASSERT_EQ(s->read(PLANAR_Y)[y * s->pitch(PLANAR_Y) + x], (x + 4) * 5 + (y + 2) * 3);
    // src_width <= 0 is a margin: -8 with left 4 means 20 columns.
    ClipPtr margin = call(env, "Spline36Resize", {{"", Value(ramp)}, {"", Value(20)}, {"", Value(16)},
                                                  {"src_left", Value(4.0f)}, {"src_width", Value(-8.0f)}});
    FramePtr m = margin->getFrame(0);
    // The source area is 32 − 4 − 8 = 20 columns, mapped onto 20 output columns at scale 1. Row 5
    // then holds (x + 4) × 5 + 15, for example 35 at x = 0 and 130 at x = 19, edges included.
    for (int x = 0; x < 20; ++x) ASSERT_EQ(m->read(PLANAR_Y)[5 * m->pitch(PLANAR_Y) + x], (x + 4) * 5 + 5 * 3) << x;

    // RGB: the top picture half bright; after a vertical stretch the top is still bright.
    VideoInfo rgbInfo = videoInfo(8, 8, CS_BGR32, 1);
    // Memory rows 4–7 are bright. Because the rows are stored bottom-up, they are the top half of
    // the picture.
    ClipPtr rgb = makeClip(rgbInfo, [](int, int, int, int memoryRow) -> uint8_t { return memoryRow >= 4 ? 250 : 10; });
    // Stretching 8 rows to 24 keeps the storage order, so the last memory row stays bright and the
    // first stays dark. A filter that flipped rows would swap the two checks below.
    FramePtr tall = call(env, "LanczosResize", {{"", Value(rgb)}, {"", Value(8)}, {"", Value(24)}})->getFrame(0);
    EXPECT_EQ(tall->read()[23 * tall->pitch()], 250); // top picture row
    EXPECT_EQ(tall->read()[0], 10);                   // bottom picture row
}

TEST(ResizeErrors, ArgumentsAreChecked)
{
    Environment env;
    ClipPtr yv12 = testing_support::numberedClip(1, 32, 16, CS_YV12);
    ClipPtr rgb = testing_support::numberedClip(1, 2, 2, CS_BGR32);
    struct Case {
        const char* function;
        std::vector<Argument> args;
        const char* text;
    };
    // Messages are matched by substring, so a case gives either the full text or a key phrase.
    // YV12 rejects an odd target width (15) and an odd target height (9). A width of 2 is below
    // Lanczos's support of 3, and src_width −40 leaves nothing of a 32-wide source.
    const Case cases[] = {
        {"BilinearResize", {{"", Value(yv12)}, {"", Value(15)}, {"", Value(8)}}, "BilinearResize: the target width must be even"},
        {"BicubicResize", {{"", Value(yv12)}, {"", Value(16)}, {"", Value(9)}}, "BicubicResize: the target height must be even"},
        {"Spline16Resize", {{"", Value(yv12)}, {"", Value(0)}, {"", Value(8)}}, "greater than 0"},
        {"LanczosResize", {{"", Value(rgb)}, {"", Value(8)}, {"", Value(8)}},
         "Resize: Source image too small for this resize method. Width=2, Support=3"},
        {"GaussResize", {{"", Value(yv12)}, {"", Value(16)}, {"", Value(8)}, {"src_width", Value(-40.0f)}}, "the source area is empty"},
    };
    for (const Case& c : cases) {
        std::string text = errorOf(env, c.function, c.args);
        EXPECT_NE(text.find(c.text), std::string::npos) << c.function << ": " << text;
    }
    // No scaling and no crop: the frames are the input's.
    EXPECT_EQ(call(env, "BilinearResize", {{"", Value(yv12)}, {"", Value(32)}, {"", Value(16)}})->getFrame(0), yv12->getFrame(0));
}

// Every instruction level of the vertical pass gives the plain kernel's bytes:
// weights of real programs (growing, shrinking to many taps, sharp kernels), and
// random ones large enough to clamp both ways or to need more than 16 bits.
TEST(ResizeKernels, FastColumnRowsMatchThePlainOne)
{
    // A fixed seed makes any failing weight set or source row reproducible.
    std::mt19937 rng(5);
    std::vector<std::vector<int>> weightSets;
    // Takes the weights of three real programs: one that grows, one that shrinks, and one that
    // shrinks to many taps.
    for (const ResamplingProgram& p : {makeResamplingProgram(bicubicKernel(0, 0.75), 480, 0, 480, 720),
                                       makeResamplingProgram(lanczosKernel(4), 480, 0, 480, 270),
                                       makeResamplingProgram(spline36Kernel(), 480, 0, 480, 37)})
        for (int i : {0, p.outSize / 2, p.outSize - 1})
            weightSets.emplace_back(p.weights.begin() + i * p.taps, p.weights.begin() + (i + 1) * p.taps);
    for (int taps : {1, 2, 3, 5})
        for (int limit : {20000, 40000}) {
            std::vector<int> w(static_cast<size_t>(taps));
            // The weights are uniform in [−limit, limit]. With limit 40000 a single weight already
            // exceeds the int16 maximum of 32767.
            for (int& v : w) v = int(rng() % (2 * limit + 1)) - limit;
            weightSets.push_back(w);
        }
    testing_support::forEveryInstructionSet([&](InstructionSet level) {
        const ColumnRow kernel = bestColumnRow(level);
        // The widths fall either side of multiples of 16, plus 720 and 723, so any blocked loop
        // and its leftover tail both run.
        for (int width : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 720, 723})
            for (const std::vector<int>& w : weightSets) {
                const int taps = int(w.size());
                std::vector<Bytes> source(w.size(), Bytes(static_cast<size_t>(width))); // sized exactly
                std::vector<const uint8_t*> rows;
                for (Bytes& r : source) {
                    // About a quarter of the bytes are 0 or 255. These extremes drive the weighted
                    // sums into clamping in both directions.
                    for (uint8_t& v : r) v = rng() % 4 == 0 ? uint8_t(rng() % 2 * 255) : uint8_t(rng());
                    rows.push_back(r.data());
                }
                Bytes fast(static_cast<size_t>(width)), plain(static_cast<size_t>(width));
                // Both versions get identical rows, weights, tap count and width. Only the
                // function chosen by bestColumnRow for this level differs.
                kernel(rows.data(), w.data(), taps, fast.data(), width);
                columnRowPlain(rows.data(), w.data(), taps, plain.data(), width);
                EXPECT_EQ(fast, plain) << "width " << width << " taps " << taps << " first weight " << w[0];
            }
    });
}
