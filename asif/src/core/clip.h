#pragma once
#include "core/frame.h"
#include "core/video_info.h"

#include <memory>

namespace asif {

// A clip delivers frames, parity and audio. A clip is used by one thread at a
// time; frames may be requested from a thread other than the one that built it.
class Clip {
public:
    virtual ~Clip() = default;

    const VideoInfo& vi() const { return vi_; }

    // n outside 0..N-1 answers for the nearest valid frame.
    FramePtr getFrame(int n);
    bool getParity(int n);
    // Fills count audio frames (all channels) from sample start; silence beyond the end.
    void getAudio(void* buffer, int64_t start, int64_t count);

    // How many clips deep the chain below this one is, itself included (a
    // source is 1). Frame requests recurse down the chain, so the
    // environment bounds it; 0 until the clip or the environment sets it.
    int chainDepth() const { return chainDepth_; }
    void setChainDepth(int depth) { chainDepth_ = depth; }

protected:
    explicit Clip(const VideoInfo& vi) : vi_(vi) {}
    virtual FramePtr frame(int n) = 0;           // n is valid
    virtual bool parity(int n);                  // default: from image_type
    virtual void audio(void* buffer, int64_t start, int64_t count); // default: silence

    VideoInfo vi_;
    int chainDepth_ = 0;
};

using ClipPtr = std::shared_ptr<Clip>;

// Parity from the image-type bits: TFF -> true XOR (field-based AND n odd).
bool parityFromImageType(const VideoInfo& vi, int n);

// A filter with one input that forwards parity and audio to it unchanged.
class FilterClip : public Clip {
public:
    explicit FilterClip(ClipPtr child) : Clip(child->vi()), child_(std::move(child)) {}
    explicit FilterClip(ClipPtr child, const VideoInfo& vi) : Clip(vi), child_(std::move(child)) {}

protected:
    bool parity(int n) override { return child_->getParity(n); }
    void audio(void* buffer, int64_t start, int64_t count) override { child_->getAudio(buffer, start, count); }

    ClipPtr child_;
};

} // namespace asif
