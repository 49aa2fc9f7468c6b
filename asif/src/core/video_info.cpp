/*
 * Derives byte sizes of pixels and audio samples from a VideoInfo, keeps frame rates as reduced
 * ratios, turns float rates into ratios, and converts between video frame counts and audio sample
 * counts in 64-bit arithmetic. The conversions return 0 when their divisor is zero.
 */
#include "core/video_info.h"

#include <cmath>
#include <numeric>

namespace asif {

int bytesPerPixel(const VideoInfo& vi)
{
    if (isRGB32(vi)) return 4;
    if (isRGB24(vi)) return 3;
    if (isYUY2(vi)) return 2;
    return 1;
}

int bytesPerSample(const VideoInfo& vi)
{
    switch (vi.sample_type) {
    case SAMPLE_INT8: return 1;
    case SAMPLE_INT16: return 2;
    case SAMPLE_INT24: return 3;
    case SAMPLE_INT32:
    case SAMPLE_FLOAT: return 4;
    default: return 0;
    }
}

int bytesPerAudioFrame(const VideoInfo& vi) { return bytesPerSample(vi) * vi.nchannels; }

void setFrameRate(VideoInfo& vi, uint32_t num, uint32_t den)
{
    // gcd(0, 0) is 0, so g is forced to 1 to avoid dividing by zero; 60/2 becomes 30/1.
    uint32_t g = std::gcd(num, den);
    if (g == 0) g = 1;
    vi.fps_numerator = num / g;
    vi.fps_denominator = den / g;
}

void floatToRatio(float fps, uint32_t& num, uint32_t& den)
{
    // For 25.0f, k = 25025 and 25025/1001 is exactly 25, so this path gives 25025/1001, reduced by
    // gcd 1001 to 25/1.
    double k = std::round(double(fps) * 1001.0);
    if (k > 0 && float(k / 1001.0) == fps) {
        num = uint32_t(k);
        den = 1001;
        uint32_t g = std::gcd(num, den);
        num /= g;
        den /= g;
        return;
    }
    // Continued fraction: the first convergent that rounds back to the float.
    double x = fps;
    uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    for (int i = 0; i < 32; ++i) {
        double a = std::floor(x);
        uint64_t h2 = uint64_t(a) * h1 + h0, k2 = uint64_t(a) * k1 + k0;
        // Stops before a convergent overflows 32 bits and keeps the previous convergent.
        if (h2 > 0xFFFFFFFFull || k2 > 0xFFFFFFFFull) break;
        h0 = h1; h1 = h2; k0 = k1; k1 = k2;
        if (float(double(h1) / double(k1)) == fps) break;
        double frac = x - a;
        // A near-zero fractional part means x was whole; going on would divide by almost zero.
        if (frac < 1e-12) break;
        x = 1.0 / frac;
    }
    num = uint32_t(h1);
    den = uint32_t(k1 ? k1 : 1);
}

int64_t audioSamplesFromFrames(const VideoInfo& vi, int64_t frames)
{
    if (vi.fps_numerator == 0) return 0;
    // Multiplies before dividing and truncates: at 48000 Hz and 25/1, 10 frames give 10 * 48000 *
    // 1 / 25 = 19200 samples.
    return frames * vi.audio_samples_per_second * int64_t(vi.fps_denominator) / int64_t(vi.fps_numerator);
}

int64_t framesFromAudioSamples(const VideoInfo& vi, int64_t samples)
{
    if (vi.audio_samples_per_second == 0 || vi.fps_denominator == 0) return 0;
    // Truncates: 19199 samples at 48000 Hz and 25/1 give 19199 * 25 / 48000 = 9 frames.
    return samples * int64_t(vi.fps_numerator) / (int64_t(vi.audio_samples_per_second) * vi.fps_denominator);
}

VideoInfo emptyVideoInfo()
{
    VideoInfo vi{};
    // Everything else stays zero; the 24/1 rate keeps fps_numerator nonzero for the conversions.
    vi.fps_numerator = 24;
    vi.fps_denominator = 1;
    return vi;
}

} // namespace asif
