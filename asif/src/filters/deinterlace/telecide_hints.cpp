/*
 * Picks each output frame from one of three clips by the hint on the same-numbered frame of the
 * hinted clip. A missing clean or unknown clip falls back to the hinted clip, whose frame, already
 * fetched to read the hint, is then returned as it is. Parity and audio follow the hinted clip.
 */
#include "filters/deinterlace/telecide_hints.h"

#include "core/error.h"
#include "core/video_info.h"
#include "filters/hints.h"

namespace asif::deint {

namespace {
bool compatible(const VideoInfo& a, const VideoInfo& b)
{
    // Compares only size and format family; frame rate and length may differ.
    return a.width == b.width && a.height == b.height &&
           ((isYV12(a) && isYV12(b)) || (isYUY2(a) && isYUY2(b)));
}
} // namespace

TelecideHintsClip::TelecideHintsClip(ClipPtr hinted, ClipPtr alt, ClipPtr clean, ClipPtr unknown)
    : Clip(hinted->vi()), hinted_(std::move(hinted)), alt_(std::move(alt)), clean_(clean ? std::move(clean) : hinted_),
      unknown_(unknown ? std::move(unknown) : hinted_)
{
    if (!isYV12(vi_) && !isYUY2(vi_)) throw AsifError("TelecideHints: YV12 or YUY2 data only");
    for (const ClipPtr& c : {alt_, clean_, unknown_})
        if (!compatible(vi_, c->vi())) throw AsifError("TelecideHints: incompatible clips");
}

FramePtr TelecideHintsClip::frame(int n)
{
    FramePtr h = hinted_->getFrame(n);
    switch (hintVerdict(*h)) {
    case HintVerdict::Combed:
        return alt_->getFrame(n);
    case HintVerdict::Clean:
        return clean_ == hinted_ ? h : clean_->getFrame(n);
    case HintVerdict::None:
        break;
    }
    return unknown_ == hinted_ ? h : unknown_->getFrame(n);
}

} // namespace asif::deint
