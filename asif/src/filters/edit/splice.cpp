#include "core/error.h"
#include "filters/edit/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace asif {

namespace {

// Clips joined end to end. Each part starts at a frame offset and, for audio,
// spans a range of samples: aligned splices start a part's audio with its
// first frame, unaligned ones right after the previous part's last sample.
// An input that is itself a splice of the same kind hands over its parts, so
// that a long "a + b + c ..." stays one level deep for frame requests. A
// splice of many clips is the same as the chain of two-clip splices from the
// left, made in one pass.
class SpliceClip : public Clip {
public:
    SpliceClip(const std::vector<ClipPtr>& inputs, bool aligned) : Clip(inputs.front()->vi()), aligned_(aligned)
    {
        int64_t frames = 0, samples = 0;
        int depth = 0;
        size_t previousParts = 0; // the first part of the previous input
        for (const ClipPtr& input : inputs) {
            if (aligned) {
                // As a chain of two-clip splices: the clips so far are cut or
                // padded to the span of their frames, and the next starts there.
                samples = audioSamplesFromFrames(vi_, frames);
                for (size_t i = previousParts; i < parts_.size(); ++i) {
                    parts_[i].sampleStart = std::min(parts_[i].sampleStart, samples);
                    parts_[i].sampleEnd = std::min(parts_[i].sampleEnd, samples);
                }
                previousParts = parts_.size();
            }
            const int64_t inputSamples =
                aligned ? audioSamplesFromFrames(vi_, input->vi().num_frames) : input->vi().num_audio_samples;
            auto* inner = dynamic_cast<const SpliceClip*>(uncached(input).get());
            if (inner && inner->aligned_ == aligned) {
                // The inner splice supplied only its span of the result.
                for (const Part& p : inner->parts_)
                    addPart({p.clip, frames + p.frameStart, samples + std::min(p.sampleStart, inputSamples),
                             samples + std::min(p.sampleEnd, inputSamples)},
                            depth);
            } else {
                addPart({input, frames, samples, samples + inputSamples}, depth);
            }
            frames += input->vi().num_frames;
            samples += inputSamples;
        }
        if (frames > INT32_MAX) fail("Splice: the result has too many frames");
        vi_.num_frames = int(frames);
        vi_.num_audio_samples = hasAudio(vi_) || vi_.audio_samples_per_second > 0 ? samples : 0;
        chainDepth_ = depth + 1;
    }

protected:
    FramePtr frame(int n) override
    {
        const Part& p = partOf(n);
        return p.clip->getFrame(int(n - p.frameStart));
    }

    bool parity(int n) override
    {
        const Part& p = partOf(n);
        return p.clip->getParity(int(n - p.frameStart));
    }

    void audio(void* buffer, int64_t start, int64_t count) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t frameBytes = bytesPerAudioFrame(vi_);
        std::memset(out, 0, size_t(count * frameBytes));
        auto first = std::upper_bound(parts_.begin(), parts_.end(), start,
                                      [](int64_t s, const Part& p) { return s < p.sampleEnd; });
        for (auto p = first; p != parts_.end() && p->sampleStart < start + count; ++p) {
            int64_t from = std::max(start, p->sampleStart), to = std::min(start + count, p->sampleEnd);
            if (from >= to) continue;
            // Beyond a part's own audio its clip fills silence (aligned padding).
            p->clip->getAudio(out + (from - start) * frameBytes, from - p->sampleStart, to - from);
        }
    }

private:
    struct Part {
        ClipPtr clip;
        int64_t frameStart;
        int64_t sampleStart, sampleEnd; // the samples of the result this part supplies
    };

    void addPart(Part part, int& depth)
    {
        depth = std::max(depth, part.clip->chainDepth());
        parts_.push_back(std::move(part));
    }

    const Part& partOf(int n) const
    {
        auto it = std::upper_bound(parts_.begin(), parts_.end(), int64_t(n),
                                   [](int64_t f, const Part& p) { return f < p.frameStart; });
        return *(it - 1);
    }

    bool aligned_;
    std::vector<Part> parts_;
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
