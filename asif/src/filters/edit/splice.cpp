#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace asif {

namespace {

// Clips joined end to end. Each part starts at a frame offset and, for audio,
// at a sample offset: aligned splices start a part's audio with its first
// frame, unaligned ones right after the previous part's last sample.
class SpliceClip : public Clip {
public:
    SpliceClip(std::vector<ClipPtr> parts, bool aligned) : Clip(parts.front()->vi()), parts_(std::move(parts))
    {
        int64_t frames = 0, samples = 0;
        for (const ClipPtr& p : parts_) {
            frameStart_.push_back(frames);
            sampleStart_.push_back(samples);
            frames += p->vi().num_frames;
            samples += aligned ? audioSamplesFromFrames(vi_, p->vi().num_frames) : p->vi().num_audio_samples;
        }
        if (frames > INT32_MAX) fail("Splice: the result has too many frames");
        vi_.num_frames = int(frames);
        vi_.num_audio_samples = hasAudio(vi_) || vi_.audio_samples_per_second > 0 ? samples : 0;
    }

protected:
    FramePtr frame(int n) override
    {
        size_t i = partOf(n);
        return parts_[i]->getFrame(int(n - frameStart_[i]));
    }

    bool parity(int n) override
    {
        size_t i = partOf(n);
        return parts_[i]->getParity(int(n - frameStart_[i]));
    }

    void audio(void* buffer, int64_t start, int64_t count) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t frameBytes = bytesPerAudioFrame(vi_);
        std::memset(out, 0, size_t(count * frameBytes));
        for (size_t i = 0; i < parts_.size(); ++i) {
            int64_t partEnd = i + 1 < parts_.size() ? sampleStart_[i + 1] : vi_.num_audio_samples;
            int64_t from = std::max(start, sampleStart_[i]), to = std::min(start + count, partEnd);
            if (from >= to) continue;
            // Beyond a part's own audio its clip fills silence (aligned padding).
            parts_[i]->getAudio(out + (from - start) * frameBytes, from - sampleStart_[i], to - from);
        }
    }

private:
    size_t partOf(int n) const
    {
        auto it = std::upper_bound(frameStart_.begin(), frameStart_.end(), int64_t(n));
        return size_t(it - frameStart_.begin()) - 1;
    }

    std::vector<ClipPtr> parts_;
    std::vector<int64_t> frameStart_, sampleStart_;
};

void checkCompatible(const VideoInfo& a, const VideoInfo& b)
{
    if (hasVideo(a) != hasVideo(b)) fail("Splice: one clip has video and the other doesn't (not allowed)");
    bool audioA = a.audio_samples_per_second > 0, audioB = b.audio_samples_per_second > 0;
    if (audioA != audioB) fail("Splice: one clip has audio and the other doesn't (not allowed)");
    if (hasVideo(a)) {
        if (a.width != b.width || a.height != b.height) fail("Splice: Frame sizes don't match");
        bool yv12 = isYV12(a) && isYV12(b);
        if (!yv12 && a.pixel_type != b.pixel_type) fail("Splice: Video formats don't match");
        double ra = double(a.fps_numerator) / a.fps_denominator, rb = double(b.fps_numerator) / b.fps_denominator;
        if (std::fabs(ra - rb) > 1e-6) fail("Splice: Video framerate doesn't match");
    }
    if (audioA) {
        if (a.nchannels != b.nchannels) fail("Splice: The number of audio channels doesn't match");
        if (a.audio_samples_per_second != b.audio_samples_per_second) fail("Splice: The audio of the two clips have different samplerates! Use SSRC()/ResampleAudio()");
        if (a.sample_type != b.sample_type) fail("Splice: Audio formats don't match");
    }
}

Value spliceArgs(const Args& a, bool aligned)
{
    std::vector<ClipPtr> parts{a.clip(0)};
    for (const Value& v : a[1].asArray()) parts.push_back(v.asClip());
    return Value(splice(parts, aligned));
}

} // namespace

ClipPtr splice(const std::vector<ClipPtr>& parts, bool aligned)
{
    for (size_t i = 1; i < parts.size(); ++i) checkCompatible(parts.front()->vi(), parts[i]->vi());
    if (parts.size() == 1) return parts.front();
    return std::make_shared<SpliceClip>(parts, aligned);
}

void registerSplices(FunctionTable& table)
{
    table.add("AlignedSplice", "cc+", [](const Args& a, Environment&) { return spliceArgs(a, true); });
    table.add("UnalignedSplice", "cc+", [](const Args& a, Environment&) { return spliceArgs(a, false); });
}

} // namespace asif
