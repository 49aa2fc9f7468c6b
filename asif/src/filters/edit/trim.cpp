/*
 * Makes a clip of input frames first..last, with its audio starting at the sample that lines up
 * with frame first. The three registered "Trim" overloads each check for video, clamp the start
 * into the clip and work out last from "last", "end" or "length". Each then builds a TrimClip,
 * which maps frame, parity and audio requests onto the child by fixed offsets. With pad set, the
 * audio length is the full span of the trimmed frames; otherwise it is cut to the samples the
 * child actually has.
 */
#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>

namespace asif {

namespace {

class TrimClip : public FilterClip {
public:
    TrimClip(ClipPtr child, int first, int last, bool pad) : FilterClip(std::move(child)), first_(first)
    {
        // Reads through child_, because the child argument was moved into the base.
        const VideoInfo& in = child_->vi();
        // Needs first <= last; every caller's clamping ensures it.
        vi_.num_frames = last - first + 1;
        audioStart_ = audioSamplesFromFrames(in, first);
        if (hasAudio(in)) {
            int64_t wanted = audioSamplesFromFrames(in, int64_t(last) + 1) - audioStart_;
            // Without padding, the count is whatever audio remains after audioStart_, kept within
            // 0..wanted.
            vi_.num_audio_samples = pad ? wanted : std::clamp<int64_t>(in.num_audio_samples - audioStart_, 0, wanted);
        }
    }

protected:
    FramePtr frame(int n) override { return child_->getFrame(n + first_); }
    bool parity(int n) override { return child_->getParity(n + first_); }
    void audio(void* buffer, int64_t start, int64_t count) override
    {
        child_->getAudio(buffer, start + audioStart_, count);
    }

private:
    int first_;
    int64_t audioStart_ = 0;
};

ClipPtr trim(const ClipPtr& clip, int first, int last, bool pad)
{
    return std::make_shared<TrimClip>(clip, first, last, pad);
}

void requireVideo(const ClipPtr& clip)
{
    // Zero frames are rejected as well, because the callers clamp to n - 1 and need n - 1 >= 0.
    if (!hasVideo(clip->vi()) || clip->vi().num_frames <= 0) fail("Trim: Cannot trim if there is no video.");
}

} // namespace

void registerTrim(FunctionTable& table)
{
    // Trim(clip, first, last): last 0 = to the end, negative = a frame count.
    table.add("Trim", "cii[pad]b", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        requireVideo(c);
        const int n = c->vi().num_frames;
        int first = std::clamp(a[1].asInt(), 0, n - 1);
        int64_t last = a[2].asInt();
        if (last == 0) last = n - 1;
        else if (last < 0) last = int64_t(first) - last - 1;
        // Keeps last no earlier than first and no later than the clip's last frame.
        last = std::clamp<int64_t>(last, first, n - 1);
        return Value(trim(c, first, int(last), a.boolAt(3, true)));
    });
    table.add("Trim", "ci[end]i[pad]b", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        requireVideo(c);
        const int n = c->vi().num_frames;
        int first = std::clamp(a[1].asInt(), 0, n - 1);
        int last = n - 1;
        if (a.defined(2)) {
            // The end is compared against the start after the start has been clamped.
            if (a[2].asInt() < first) fail("Trim: End must be >= Start");
            last = std::min(a[2].asInt(), n - 1);
        }
        return Value(trim(c, first, last, a.boolAt(3, true)));
    });
    table.add("Trim", "ci[length]i[pad]b", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        requireVideo(c);
        const int n = c->vi().num_frames;
        int first = std::clamp(a[1].asInt(), 0, n - 1);
        int length = a[2].asInt();
        if (length < 0) fail("Trim: Length must be >= 0");
        // A length of 0 gives first - 1, which the clamp raises to first.
        int64_t last = std::clamp<int64_t>(int64_t(first) + length - 1, first, n - 1);
        return Value(trim(c, first, int(last), a.boolAt(3, true)));
    });
}

} // namespace asif
