/*
 * Builds BlankClip, where every frame is one shared frame painted once in a single colour. The
 * settings start from a template clip's properties when one is given, or from fixed defaults
 * otherwise, and the named arguments override them through the option table. Frame rate, channel
 * count and sample type then follow the optional arguments in a fixed priority. After that, the
 * size is checked against the pixel format and the frame is painted.
 */
#include "core/error.h"
#include "core/options.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace asif {

namespace {

// A constant-colour clip with silent audio; every frame is the same shared frame.
class BlankClip : public Clip {
public:
    BlankClip(const VideoInfo& vi, FramePtr frame) : Clip(vi), frame_(std::move(frame)) {}

protected:
    FramePtr frame(int) override { return frame_; }

private:
    FramePtr frame_;
};

// Rounds to the nearest integer and clamps to 0..255, so out-of-range results saturate instead of
// wrapping.
uint8_t clampByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

FramePtr paint(const VideoInfo& vi, int rgb, int yuv, bool useYuv)
{
    FramePtr f = newFrame(vi);
    // Red sits in bits 16-23, green in 8-15 and blue in 0-7; any higher bits are dropped.
    int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    uint8_t y, u, v;
    if (useYuv) {
        y = uint8_t((yuv >> 16) & 255);
        u = uint8_t((yuv >> 8) & 255);
        v = uint8_t(yuv & 255);
    } else {
        // For white (255,255,255): y = 16 + 0.859*255 = 235, and u = v = 128 because the u and v
        // weights each sum to zero.
        y = clampByte(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        u = clampByte(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        v = clampByte(128 + 0.439 * r - 0.368 * g - 0.071 * b);
    }
    if (isYV12(vi)) {
        const uint8_t values[3] = {y, u, v};
        for (int i = 0; i < 3; ++i) {
            // Each YV12 plane is filled row by row, because the pitch may be wider than the row.
            int p = Frame::planeCode(i);
            for (int row = 0; row < f->height(p); ++row) std::memset(f->write(p) + ptrdiff_t(row) * f->pitch(p), values[i], size_t(f->rowSize(p)));
        }
        return f;
    }
    uint8_t pattern[4];
    int size = bytesPerPixel(vi);
    if (isYUY2(vi)) {
        pattern[0] = y; pattern[1] = u; pattern[2] = y; pattern[3] = v;
        // One four-byte YUY2 group covers two pixels, so the pattern is laid down every four
        // bytes.
        size = 4;
    } else {
        // Packed RGB stores blue first. The fourth byte, set to 255, is written only for RGB32;
        // RGB24 copies three bytes per pixel.
        pattern[0] = uint8_t(b); pattern[1] = uint8_t(g); pattern[2] = uint8_t(r); pattern[3] = 255;
    }
    // One row of pixels, then copies of it.
    uint8_t* first = f->write(0);
    for (int x = 0; x + size <= f->rowSize(0); x += size) std::memcpy(first + x, pattern, size_t(size));
    // Every row has the same content, so the rows after the first are copied from it.
    for (int row = 1; row < f->height(0); ++row)
        std::memcpy(first + ptrdiff_t(row) * f->pitch(0), first, size_t(f->rowSize(0)));
    return f;
}

int32_t pixelTypeByName(const std::string& name)
{
    if (equalsNoCase(name, "RGB32")) return CS_BGR32;
    if (equalsNoCase(name, "RGB24")) return CS_BGR24;
    if (equalsNoCase(name, "YUY2")) return CS_YUY2;
    if (equalsNoCase(name, "YV12") || equalsNoCase(name, "I420")) return CS_YV12;
    fail("BlankClip: pixel_type must be \"RGB32\", \"RGB24\", \"YUY2\" or \"YV12\"");
}

int32_t sampleTypeByName(const std::string& name)
{
    if (equalsNoCase(name, "8bit")) return SAMPLE_INT8;
    if (equalsNoCase(name, "16bit")) return SAMPLE_INT16;
    if (equalsNoCase(name, "24bit")) return SAMPLE_INT24;
    if (equalsNoCase(name, "32bit")) return SAMPLE_INT32;
    if (equalsNoCase(name, "float")) return SAMPLE_FLOAT;
    fail("BlankClip: sample_type must be \"8bit\", \"16bit\", \"24bit\", \"32bit\" or \"float\"");
}

// The clip's properties: the template's (or the built-in defaults), replaced by
// the arguments given. The others count only when given.
struct BlankClipSettings {
    int length = 240;
    int width = 640;
    int height = 480;
    std::optional<std::string> pixelType;
    std::optional<double> fps;
    std::optional<int> fpsDenominator;
    int audioRate = 44100;
    int channels = 1;
    std::optional<std::string> sampleType;
    std::optional<bool> stereo;
    std::optional<bool> sixteenBit;
    int color = 0;
    std::optional<int> colorYuv;
};

const OptionTable<BlankClipSettings>& blankClipOptions()
{
    using S = BlankClipSettings;
    const char* const sizeError = "BlankClip: width and height must be greater than zero";
    const char* const audioError = "BlankClip: audio_rate and channels must not be negative";
    // These ranges are checked when options are bound: length may be zero, width and height must
    // be at least one, and audio rate and channels may be zero.
    static const OptionTable<S> table = {
        {"length", &S::length, OptionRange{0, kNoUpperLimit, "BlankClip: length must not be negative"}},
        {"width", &S::width, OptionRange{1, kNoUpperLimit, sizeError}},
        {"height", &S::height, OptionRange{1, kNoUpperLimit, sizeError}},
        {"pixel_type", &S::pixelType},
        {"fps", &S::fps},
        {"fps_denominator", &S::fpsDenominator,
         OptionRange{1, kNoUpperLimit, "BlankClip: fps and fps_denominator must be greater than zero"}},
        {"audio_rate", &S::audioRate, OptionRange{0, kNoUpperLimit, audioError}},
        {"channels", &S::channels, OptionRange{0, kNoUpperLimit, audioError}},
        {"sample_type", &S::sampleType},
        {"stereo", &S::stereo},
        {"sixteen_bit", &S::sixteenBit},
        {"color", &S::color},
        {"color_yuv", &S::colorYuv},
    };
    return table;
}

Value blankClip(const Args& a, const ClipPtr& templ)
{
    VideoInfo vi{};
    BlankClipSettings defaults;
    // A template supplies every property, including those with no settings default, such as pixel
    // type and frame rate. Without a template, the clip is RGB32 at 24 fps with 16-bit samples.
    if (templ) {
        vi = templ->vi();
        defaults.length = vi.num_frames;
        defaults.width = vi.width;
        defaults.height = vi.height;
        defaults.audioRate = vi.audio_samples_per_second;
        defaults.channels = vi.nchannels;
    } else {
        vi.pixel_type = CS_BGR32;
        vi.fps_numerator = 24;
        vi.fps_denominator = 1;
        vi.sample_type = SAMPLE_INT16;
    }
    const BlankClipSettings s = bindOptions(a, blankClipOptions(), defaults);
    vi.num_frames = s.length;
    vi.width = s.width;
    vi.height = s.height;
    if (s.pixelType) vi.pixel_type = pixelTypeByName(*s.pixelType);
    // fps_denominator takes precedence, and fps (or the current numerator) is rounded to a whole
    // numerator: fps=29.97 with fps_denominator=1 gives 30/1.
    if (s.fpsDenominator) {
        const double fps = s.fps.value_or(float(vi.fps_numerator));
        if (fps < 1) fail("BlankClip: fps and fps_denominator must be greater than zero");
        setFrameRate(vi, uint32_t(std::lround(fps)), uint32_t(*s.fpsDenominator));
    } else if (s.fps) {
        if (!(*s.fps > 0)) fail("BlankClip: fps must be greater than zero");
        uint32_t num, den;
        floatToRatio(float(*s.fps), num, den);
        setFrameRate(vi, num, den);
    }
    vi.audio_samples_per_second = s.audioRate;
    // stereo, when given, overrides channels; likewise sixteen_bit overrides sample_type, where
    // false means float.
    vi.nchannels = s.stereo ? (*s.stereo ? 2 : 1) : s.channels;
    if (s.sampleType) vi.sample_type = sampleTypeByName(*s.sampleType);
    if (s.sixteenBit) vi.sample_type = *s.sixteenBit ? SAMPLE_INT16 : SAMPLE_FLOAT;

    if ((isYUY2(vi) || isYV12(vi)) && (vi.width & 1)) fail("BlankClip: YUV clips need an even width");
    if (isYV12(vi) && (vi.height & 1)) fail("BlankClip: YV12 clips need an even height");
    // With no rate or no channels there are no samples, and zero channels also clears the rate
    // below.
    vi.num_audio_samples = vi.audio_samples_per_second > 0 && vi.nchannels > 0
                               ? audioSamplesFromFrames(vi, vi.num_frames)
                               : 0;
    if (vi.nchannels == 0) vi.audio_samples_per_second = 0;

    // color_yuv counts only for YUV formats; for RGB, color is used even when color_yuv is given.
    const bool yuvColour = s.colorYuv && !isRGB(vi);
    FramePtr frame = paint(vi, s.color, s.colorYuv.value_or(0), yuvColour);
    return Value(ClipPtr(std::make_shared<BlankClip>(vi, std::move(frame))));
}

} // namespace

void registerBlankClip(FunctionTable& table)
{
    // Both overloads share one option list, so the named arguments are the same with or without a
    // template.
    const std::vector<OptionInfo> options = optionInfos(blankClipOptions());
    table.add("BlankClip", "c", options, [](const Args& a, Environment&) { return blankClip(a, a.clip(0)); });
    table.add("BlankClip", "", options, [](const Args& a, Environment&) { return blankClip(a, nullptr); });
}

} // namespace asif
