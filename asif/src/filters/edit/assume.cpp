/*
 * Registers AssumeFPS, AssumeTFF and AssumeBFF, which change only the clip's video information.
 * Each wraps the input in a retagged clip that passes frames and audio through unchanged. The
 * AssumeFPS overloads take the rate as integers, a float, another clip's rate or a preset name,
 * and can scale the audio sample rate to match. The field-order functions rewrite the image type
 * flags, and parity is then derived from those flags.
 */
#include "core/error.h"
#include "filters/edit/edit.h"

#include <cmath>

namespace asif {

namespace {

// Same frames and audio data with other video information; parity from the new image type.
class RetaggedClip : public FilterClip {
public:
    RetaggedClip(ClipPtr child, const VideoInfo& vi, bool ownParity)
        : FilterClip(std::move(child), vi), ownParity_(ownParity) {}

protected:
    FramePtr frame(int n) override { return child_->getFrame(n); }
    // Only the field-order functions set ownParity_, so that parity follows the new flags rather
    // than the child.
    bool parity(int n) override { return ownParity_ ? parityFromImageType(vi_, n) : child_->getParity(n); }

private:
    bool ownParity_;
};

Value withFrameRate(const ClipPtr& c, uint32_t num, uint32_t den, bool syncAudio)
{
    if (num == 0 || den == 0) fail("AssumeFPS: numerator and denominator must be greater than zero");
    VideoInfo vi = c->vi();
    // Audio is rescaled only when there is audio and the old rate is known: 25 fps to 24000/1001
    // gives a ratio of about 0.95904, so 48000 Hz becomes 46034 Hz and the audio lasts as long as
    // the video.
    if (syncAudio && vi.audio_samples_per_second > 0 && vi.fps_numerator > 0) {
        double ratio = (double(num) / den) / (double(vi.fps_numerator) / vi.fps_denominator);
        vi.audio_samples_per_second = int32_t(std::llround(vi.audio_samples_per_second * ratio));
    }
    setFrameRate(vi, num, den);
    return Value(ClipPtr(std::make_shared<RetaggedClip>(c, vi, false)));
}

// The name is matched without regard to case; on no match, num and den are left untouched and
// false is returned.
bool presetRate(const std::string& name, uint32_t& num, uint32_t& den)
{
    static const struct {
        const char* name;
        uint32_t num, den;
    } presets[] = {{"ntsc_film", 24000, 1001},  {"ntsc_video", 30000, 1001}, {"ntsc_double", 60000, 1001},
                   {"ntsc_quad", 120000, 1001}, {"film", 24, 1},             {"pal_film", 25, 1},
                   {"pal_video", 25, 1},        {"pal_double", 50, 1},       {"pal_quad", 100, 1}};
    for (const auto& p : presets) {
        if (equalsNoCase(name, p.name)) {
            num = p.num;
            den = p.den;
            return true;
        }
    }
    return false;
}

Value withFieldOrder(const ClipPtr& c, bool tff)
{
    VideoInfo vi = c->vi();
    // Both field-order flags are cleared before one is set, so the result never carries both.
    vi.image_type = (vi.image_type & ~(IT_TFF | IT_BFF)) | (tff ? IT_TFF : IT_BFF);
    return Value(ClipPtr(std::make_shared<RetaggedClip>(c, vi, true)));
}

} // namespace

void registerAssume(FunctionTable& table)
{
    table.add("AssumeFPS", "ci[denominator]i[sync_audio]b", [](const Args& a, Environment&) {
        int num = a[1].asInt(), den = a.intAt(2, 1);
        // Non-positive values are rejected here, before the casts to unsigned.
        if (num <= 0 || den <= 0) fail("AssumeFPS: numerator and denominator must be greater than zero");
        return withFrameRate(a.clip(0), uint32_t(num), uint32_t(den), a.boolAt(3, false));
    });
    table.add("AssumeFPS", "cf[sync_audio]b", [](const Args& a, Environment&) {
        float fps = a[1].asFloat();
        // The negated comparison also rejects NaN, and infinities are refused before the
        // conversion to a ratio.
        if (!(fps > 0) || !std::isfinite(fps)) fail("AssumeFPS: numerator and denominator must be greater than zero");
        uint32_t num, den;
        floatToRatio(fps, num, den);
        return withFrameRate(a.clip(0), num, den, a.boolAt(2, false));
    });
    table.add("AssumeFPS", "cc[sync_audio]b", [](const Args& a, Environment&) {
        const VideoInfo& other = a.clip(1)->vi();
        return withFrameRate(a.clip(0), other.fps_numerator, other.fps_denominator, a.boolAt(2, false));
    });
    table.add("AssumeFPS", "cs[sync_audio]b", [](const Args& a, Environment&) {
        uint32_t num, den;
        if (!presetRate(a[1].asString(), num, den)) fail("AssumeFPS: invalid preset \"" + a[1].asString() + "\"");
        return withFrameRate(a.clip(0), num, den, a.boolAt(2, false));
    });
    table.add("AssumeTFF", "c", [](const Args& a, Environment&) { return withFieldOrder(a.clip(0), true); });
    table.add("AssumeBFF", "c", [](const Args& a, Environment&) { return withFieldOrder(a.clip(0), false); });
}

} // namespace asif
