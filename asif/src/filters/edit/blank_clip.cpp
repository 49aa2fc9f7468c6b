#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

uint8_t clampByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

FramePtr paint(const VideoInfo& vi, int rgb, int yuv, bool useYuv)
{
    FramePtr f = newFrame(vi);
    int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    uint8_t y, u, v;
    if (useYuv) {
        y = uint8_t((yuv >> 16) & 255);
        u = uint8_t((yuv >> 8) & 255);
        v = uint8_t(yuv & 255);
    } else {
        y = clampByte(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        u = clampByte(128 - 0.148 * r - 0.291 * g + 0.439 * b);
        v = clampByte(128 + 0.439 * r - 0.368 * g - 0.071 * b);
    }
    if (isYV12(vi)) {
        const uint8_t values[3] = {y, u, v};
        for (int i = 0; i < 3; ++i) {
            int p = Frame::planeCode(i);
            for (int row = 0; row < f->height(p); ++row) std::memset(f->write(p) + row * f->pitch(p), values[i], size_t(f->rowSize(p)));
        }
        return f;
    }
    uint8_t pattern[4];
    int size = bytesPerPixel(vi);
    if (isYUY2(vi)) {
        pattern[0] = y; pattern[1] = u; pattern[2] = y; pattern[3] = v;
        size = 4;
    } else {
        pattern[0] = uint8_t(b); pattern[1] = uint8_t(g); pattern[2] = uint8_t(r); pattern[3] = 255;
    }
    for (int row = 0; row < f->height(0); ++row) {
        uint8_t* p = f->write(0) + row * f->pitch(0);
        for (int x = 0; x + size <= f->rowSize(0); x += size) std::memcpy(p + x, pattern, size_t(size));
    }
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

constexpr const char* kParams =
    "[length]i[width]i[height]i[pixel_type]s[fps]f[fps_denominator]i[audio_rate]i[channels]i"
    "[sample_type]s[stereo]b[sixteen_bit]b[color]i[color_yuv]i";

Value blankClip(const Args& a, const ClipPtr& templ)
{
    VideoInfo vi{};
    if (templ) {
        vi = templ->vi();
    } else {
        vi.num_frames = 240;
        vi.width = 640;
        vi.height = 480;
        vi.pixel_type = CS_BGR32;
        vi.fps_numerator = 24;
        vi.fps_denominator = 1;
        vi.audio_samples_per_second = 44100;
        vi.nchannels = 1;
        vi.sample_type = SAMPLE_INT16;
    }
    vi.num_frames = a.getInt("length", vi.num_frames);
    vi.width = a.getInt("width", vi.width);
    vi.height = a.getInt("height", vi.height);
    if (a.has("pixel_type")) vi.pixel_type = pixelTypeByName(a.getString("pixel_type", ""));
    if (a.has("fps_denominator")) {
        int den = a.getInt("fps_denominator", 1);
        float fps = a.getFloat("fps", float(vi.fps_numerator));
        if (den <= 0 || fps < 1) fail("BlankClip: fps and fps_denominator must be greater than zero");
        setFrameRate(vi, uint32_t(std::lround(fps)), uint32_t(den));
    } else if (a.has("fps")) {
        float fps = a.getFloat("fps", 24);
        if (!(fps > 0)) fail("BlankClip: fps must be greater than zero");
        uint32_t num, den;
        floatToRatio(fps, num, den);
        setFrameRate(vi, num, den);
    }
    vi.audio_samples_per_second = a.getInt("audio_rate", vi.audio_samples_per_second);
    vi.nchannels = a.getInt("channels", vi.nchannels);
    if (a.has("stereo")) vi.nchannels = a.getBool("stereo", false) ? 2 : 1;
    if (a.has("sample_type")) vi.sample_type = sampleTypeByName(a.getString("sample_type", ""));
    if (a.has("sixteen_bit")) vi.sample_type = a.getBool("sixteen_bit", true) ? SAMPLE_INT16 : SAMPLE_FLOAT;

    if (vi.num_frames < 0) fail("BlankClip: length must not be negative");
    if (vi.width <= 0 || vi.height <= 0) fail("BlankClip: width and height must be greater than zero");
    if ((isYUY2(vi) || isYV12(vi)) && (vi.width & 1)) fail("BlankClip: YUV clips need an even width");
    if (isYV12(vi) && (vi.height & 1)) fail("BlankClip: YV12 clips need an even height");
    if (vi.audio_samples_per_second < 0 || vi.nchannels < 0) fail("BlankClip: audio_rate and channels must not be negative");
    vi.num_audio_samples = vi.audio_samples_per_second > 0 && vi.nchannels > 0
                               ? audioSamplesFromFrames(vi, vi.num_frames)
                               : 0;
    if (vi.nchannels == 0) vi.audio_samples_per_second = 0;

    bool yuvColour = a.has("color_yuv") && !isRGB(vi);
    FramePtr frame = paint(vi, a.getInt("color", 0), a.getInt("color_yuv", 0), yuvColour);
    return Value(ClipPtr(std::make_shared<BlankClip>(vi, std::move(frame))));
}

} // namespace

void registerBlankClip(FunctionTable& table)
{
    table.add("BlankClip", std::string("c") + kParams, [](const Args& a, Environment&) { return blankClip(a, a.clip(0)); });
    table.add("BlankClip", kParams, [](const Args& a, Environment&) { return blankClip(a, nullptr); });
}

} // namespace asif
