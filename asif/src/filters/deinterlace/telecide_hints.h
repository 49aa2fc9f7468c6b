#pragma once
#include "core/clip.h"

namespace asif::deint {

// TelecideHints: frame n comes from `alt` when the Decomb hint of `hinted`
// frame n says combed, from `clean` when it says progressive and from
// `unknown` when the frame carries no hint.
class TelecideHintsClip : public Clip {
public:
    TelecideHintsClip(ClipPtr hinted, ClipPtr alt, ClipPtr clean, ClipPtr unknown);

protected:
    FramePtr frame(int n) override;
    bool parity(int n) override { return hinted_->getParity(n); }
    void audio(void* buffer, int64_t start, int64_t count) override { hinted_->getAudio(buffer, start, count); }

private:
    ClipPtr hinted_, alt_, clean_, unknown_;
};

} // namespace asif::deint
