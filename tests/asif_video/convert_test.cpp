#include "video_helpers.h"

#include "core/error.h"
#include "fixtures.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace asif;
using namespace video_test;
using testing_support::ffmpegFixture;
using testing_support::makeClip;
using testing_support::videoInfo;

namespace {

ClipPtr convert(Environment& env, const char* function, ClipPtr clip, std::vector<Argument> named = {})
{
    std::vector<Argument> args{{"", Value(clip)}};
    args.insert(args.end(), named.begin(), named.end());
    return env.call(function, args).asClip();
}

struct Matrix {
    const char* name;
    double kr, kb;
    bool full;
};
const Matrix kMatrices[] = {
    {"Rec601", 0.299, 0.114, false},
    {"Rec709", 0.2126, 0.0722, false},
    {"PC.601", 0.299, 0.114, true},
    {"PC.709", 0.2126, 0.0722, true},
};

// Reference YUV -> RGB in double precision.
void referenceRgb(const Matrix& m, int y, int u, int v, int rgb[3])
{
    double kg = 1 - m.kr - m.kb;
    double luma = m.full ? y : (y - 16) * 255.0 / 219.0;
    double cs = m.full ? 1.0 : 255.0 / 224.0;
    double pb = (u - 128) * cs, pr = (v - 128) * cs;
    double r = luma + 2 * (1 - m.kr) * pr;
    double b = luma + 2 * (1 - m.kb) * pb;
    double g = (luma - m.kr * r - m.kb * b) / kg;
    double values[3] = {b, g, r};
    for (int i = 0; i < 3; ++i) rgb[i] = int(std::clamp(std::lround(values[i]), 0l, 255l));
}

// Chroma that changes smoothly and only across the picture: swscale repeats chroma
// rows instead of interpolating them, so vertical changes would measure that
// difference instead of ours.
std::string smoothYuvFixture()
{
    return ffmpegFixture("smooth_across_420.mkv", "-f lavfi -i nullsrc=s=96x64:d=1 -frames:v 2 -vf "
                                           "format=yuv420p,geq=lum='40+X*1.4+Y*0.8+N*5':cb='128+60*sin(X/9)':"
                                           "cr='128+50*cos(X/11)' -c:v ffv1");
}

} // namespace

// Flat colours through every matrix match the double-precision formulas within rounding.
TEST(ConvertMatrix, FlatColoursFollowTheMatrices)
{
    std::vector<std::array<int, 3>> colours;
    for (int y : {16, 60, 128, 200, 235, 0, 255})
        for (int u : {16, 90, 128, 180, 240})
            for (int v : {16, 100, 128, 170, 240}) colours.push_back({y, u, v});
    VideoInfo vi = videoInfo(8, 8, CS_YV12, int(colours.size()));
    ClipPtr yv12 = makeClip(vi, [&](int n, int plane, int, int) { return uint8_t(colours[size_t(n)][size_t(plane)]); });
    Environment env;
    for (const Matrix& m : kMatrices) {
        SCOPED_TRACE(m.name);
        for (const char* function : {"ConvertToRGB32", "ConvertToRGB24"}) {
            ClipPtr rgb = convert(env, function, yv12, {{"matrix", Value(m.name)}});
            int bpp = std::string(function) == "ConvertToRGB32" ? 4 : 3;
            for (size_t n = 0; n < colours.size(); ++n) {
                int expected[3];
                referenceRgb(m, colours[n][0], colours[n][1], colours[n][2], expected);
                FramePtr f = rgb->getFrame(int(n));
                const uint8_t* p = f->read() + 3 * f->pitch() + 5 * bpp;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_NEAR(p[c], expected[c], 1) << function << " colour " << n << " channel " << c;
                }
                if (bpp == 4) {
                    ASSERT_EQ(p[3], 255);
                }
            }
        }
    }
    // The Rec601 numbers as written: Y = 16 + 0.257R + 0.504G + 0.098B, U = 128 - 0.148R - 0.291G + 0.439B,
    // V = 128 + 0.439R - 0.368G - 0.071B.
    const int rgbColours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {30, 140, 220}, {200, 90, 10}};
    VideoInfo rgbInfo = videoInfo(8, 8, CS_BGR32, 7);
    ClipPtr rgb = makeClip(rgbInfo, [&](int n, int, int x, int) { return uint8_t(x % 4 == 3 ? 255 : rgbColours[n][2 - x % 4]); });
    ClipPtr yuy2 = convert(env, "ConvertToYUY2", rgb);
    ClipPtr yv12Back = convert(env, "ConvertToYV12", rgb);
    for (int n = 0; n < 7; ++n) {
        double r = rgbColours[n][0], g = rgbColours[n][1], b = rgbColours[n][2];
        double y = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
        double u = 128 - 0.148 * r - 0.291 * g + 0.439 * b;
        double v = 128 + 0.439 * r - 0.368 * g - 0.071 * b;
        FramePtr f = yuy2->getFrame(n);
        const uint8_t* p = f->read() + 2 * f->pitch() + 4;
        EXPECT_NEAR(p[0], y, 1.0) << n;
        EXPECT_NEAR(p[1], u, 1.0) << n;
        EXPECT_NEAR(p[2], y, 1.0) << n;
        EXPECT_NEAR(p[3], v, 1.0) << n;
        FramePtr g12 = yv12Back->getFrame(n);
        EXPECT_NEAR(g12->read(PLANAR_Y)[g12->pitch(PLANAR_Y) + 3], y, 1.0) << n;
        EXPECT_NEAR(g12->read(PLANAR_U)[1], u, 1.0) << n;
        EXPECT_NEAR(g12->read(PLANAR_V)[g12->pitch(PLANAR_V) + 2], v, 1.0) << n;
    }
}

TEST(ConvertLayout, RgbRowsAreStoredBottomUp)
{
    // Top half bright, bottom half black.
    VideoInfo vi = videoInfo(16, 8, CS_YV12, 1);
    ClipPtr clip = makeClip(vi, [](int, int plane, int, int y) -> uint8_t {
        if (plane > 0) return 128;
        return y < 4 ? 235 : 16;
    });
    Environment env;
    for (const char* function : {"ConvertToRGB32", "ConvertToRGB24"}) {
        FramePtr f = convert(env, function, clip)->getFrame(0);
        EXPECT_EQ(f->read()[0], 0) << function;                      // memory row 0 = bottom picture row
        EXPECT_EQ(f->read()[7 * f->pitch()], 255) << function;       // last memory row = top picture row
    }
    // And back: YUV rows are top-down again.
    FramePtr back = convert(env, "ConvertToYUY2", convert(env, "ConvertToRGB32", clip))->getFrame(0);
    EXPECT_EQ(back->read()[0], 235);
    EXPECT_EQ(back->read()[7 * back->pitch()], 16);
}

// With interlaced=true the fields keep their own colour; progressive conversion mixes them.
TEST(ConvertInterlaced, ChromaStaysWithinItsField)
{
    // Chroma rows alternate between the fields: top-field rows red-ish, bottom-field rows blue-ish.
    VideoInfo vi = videoInfo(16, 16, CS_YV12, 1);
    ClipPtr yv12 = makeClip(vi, [](int, int plane, int, int y) -> uint8_t {
        if (plane == 0) return 100;
        bool top = (y % 2) == 0;
        if (plane == 1) return top ? 90 : 200;  // U
        return top ? 220 : 70;                  // V
    });
    Environment env;
    auto rowColours = [](const Frame& rgb, int pictureRow) {
        const uint8_t* p = rgb.read() + (rgb.height() - 1 - pictureRow) * rgb.pitch();
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    FramePtr inter = convert(env, "ConvertToRGB32", yv12, {{"interlaced", Value(true)}})->getFrame(0);
    FramePtr prog = convert(env, "ConvertToRGB32", yv12, {{"interlaced", Value(false)}})->getFrame(0);
    int topRef[3], bottomRef[3];
    referenceRgb(kMatrices[0], 100, 90, 220, topRef);
    referenceRgb(kMatrices[0], 100, 200, 70, bottomRef);
    bool progressiveMixes = false;
    for (int row = 0; row < 16; ++row) {
        const int* want = (row % 2 == 0) ? topRef : bottomRef;
        auto got = rowColours(*inter, row);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[size_t(c)], want[c], 1) << "row " << row;
        auto mixed = rowColours(*prog, row);
        if (std::abs(mixed[2] - want[2]) > 20) progressiveMixes = true;
    }
    EXPECT_TRUE(progressiveMixes);

    // Progressive 4:2:2 chroma is interpolated between chroma rows (3/4 of the nearer one).
    FramePtr progYuy2 = convert(env, "ConvertToYUY2", yv12)->getFrame(0);
    const int progressiveU[4] = {90, 118, 173, 145}; // rows 0..3: 90, (6*90+2*200)/8, (6*200+2*90)/8, (6*200+2*90... )
    for (int row = 0; row < 3; ++row) EXPECT_EQ(progYuy2->read()[row * progYuy2->pitch() + 1], progressiveU[row]) << row;

    // The same for 4:2:2: every YUY2 row carries exactly its field's chroma.
    FramePtr yuy2 = convert(env, "ConvertToYUY2", yv12, {{"interlaced", Value(true)}})->getFrame(0);
    for (int row = 0; row < 16; ++row) {
        const uint8_t* p = yuy2->read() + row * yuy2->pitch();
        EXPECT_EQ(p[1], row % 2 == 0 ? 90 : 200) << row;
        EXPECT_EQ(p[3], row % 2 == 0 ? 220 : 70) << row;
    }
    // And back to 4:2:0 without mixing the fields.
    FramePtr back = convert(env, "ConvertToYV12", convert(env, "ConvertToYUY2", yv12, {{"interlaced", Value(true)}}),
                            {{"interlaced", Value(true)}})
                        ->getFrame(0);
    EXPECT_TRUE(testing_support::samePixels(*back, *yv12->getFrame(0)));
}

// Against ffmpeg's own conversion (told that chroma is cosited with even luma, as
// in MPEG-2). Tolerance: 2 levels at most, 0.5 on average: swscale interpolates
// chroma with its own filter (up to about one level apart from ours on this
// picture) and rounds the matrix its own way (one more level).
TEST(ConvertVsFfmpeg, AgreesWithSwscaleOnSmoothPictures)
{
    const std::string path = smoothYuvFixture();
    Environment env;
    ClipPtr yv12 = callSource(env, "FFVideoSource", path);
    ASSERT_EQ(yv12->vi().pixel_type, CS_YV12);
    const std::string flags = "-sws_flags bilinear+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact ";

    struct Case {
        const char* function;
        const char* matrix;
        const char* ffmpegFormat;
        const char* ffmpegMatrix;
        const char* outRange;
    };
    const Case cases[] = {
        {"ConvertToRGB32", "Rec601", "bgra", "bt601", "pc"},
        {"ConvertToRGB32", "Rec709", "bgra", "bt709", "pc"},
        {"ConvertToRGB24", "Rec601", "bgr24", "bt601", "pc"},
        {"ConvertToYUY2", "Rec601", "yuyv422", "bt601", "tv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.matrix);
        ClipPtr converted = convert(env, c.function, yv12, {{"matrix", Value(c.matrix)}});
        size_t bytes = rawPicture(*converted->getFrame(0)).size();
        std::vector<Bytes> expected =
            ffmpegFrames(path, c.ffmpegFormat, bytes,
                         flags + "-vf scale=in_color_matrix=" + std::string(c.ffmpegMatrix) +
                             ":in_range=tv:out_range=" + c.outRange + ":in_h_chr_pos=0");
        ASSERT_EQ(expected.size(), 2u);
        for (int n = 0; n < 2; ++n) {
            Difference d = compareBytes(rawPicture(*converted->getFrame(n)), expected[size_t(n)]);
            EXPECT_LE(d.max, 2);
            EXPECT_LE(d.mean, 0.5);
        }
    }
}

TEST(ConvertErrors, SizesAndNamesAreChecked)
{
    Environment env;
    ClipPtr oddWidth = testing_support::numberedClip(2, 15, 8, CS_BGR32);
    ClipPtr height6 = testing_support::numberedClip(2, 16, 6, CS_YV12);
    ClipPtr yv12 = testing_support::numberedClip(2, 16, 8, CS_YV12);
    struct Case {
        const char* function;
        std::vector<Argument> args;
        const char* text;
    };
    const Case cases[] = {
        {"ConvertToYUY2", {{"", Value(oddWidth)}}, "ConvertToYUY2: the width must be even"},
        {"ConvertToRGB32", {{"", Value(height6)}, {"interlaced", Value(true)}}, "ConvertToRGB32: interlaced YV12 needs a height divisible by 4"},
        {"ConvertToRGB32", {{"", Value(yv12)}, {"matrix", Value("Rec2020")}}, "ConvertToRGB32: invalid matrix \"Rec2020\""},
    };
    for (const Case& c : cases) EXPECT_NE(errorOf(env, c.function, c.args).find(c.text), std::string::npos) << c.text;
    // Progressive conversion of the same clip is fine, and the same format comes back unchanged.
    EXPECT_NO_THROW(convert(env, "ConvertToRGB32", height6));
    // (the engine puts a frame cache in front: the frames themselves are the input's)
    EXPECT_EQ(env.call("ConvertToYV12", {{"", Value(yv12)}}).asClip()->getFrame(1), yv12->getFrame(1));
    ClipPtr rgb24 = testing_support::numberedClip(2, 16, 8, CS_BGR24);
    EXPECT_EQ(env.call("ConvertToRGB", {{"", Value(rgb24)}}).asClip()->getFrame(1), rgb24->getFrame(1));
    EXPECT_EQ(convert(env, "ConvertToRGB", yv12)->vi().pixel_type, CS_BGR32);
    // RGB24 -> RGB32 sets alpha to 255 and keeps the colours.
    FramePtr f32 = convert(env, "ConvertToRGB32", rgb24)->getFrame(1);
    EXPECT_EQ(f32->read()[3], 255);
    EXPECT_EQ(f32->read()[4], 1);
}
