#pragma once
#include "filters/source/ffms_support.h"

#include <cstdint>
#include <vector>

namespace asif {

// Delivers exactly the frame asked for from an FFMS2 video source.
//
// FFMS2 seeks to the key frame before the target and decodes forward. In
// streams with open GOPs (MPEG-2 in .ts/.m2v/.vob, often H.264 and HEVC too)
// the frames shown before a key frame's picture need the previous GOP: after
// such a seek they come out as copies of the key picture, and in some program
// streams the frame numbering stays shifted for the rest of the GOP. The
// reader measures this once at the start of the file against plain linear
// decoding, then:
//  - seeks directly when the file shows no such fault (no extra cost);
//  - for targets just after a key frame, seeks into the previous GOP and
//    decodes forward ("pre-roll"), which reaches them correctly;
//  - decodes linearly from the start when neither is reliable.
class AccurateFrameReader {
public:
    enum class Strategy { Direct, PreRoll, Linear };

    // seekingAllowed = false: linear decoding only (seek modes -1 and 0).
    // rowBytes and rows describe the first plane of the output frames (used to tell frames apart).
    AccurateFrameReader(FFMS_VideoSource* video, bool seekingAllowed, int rowBytes, int rows);

    const FFMS_Frame* get(int n, FFMS_ErrorInfo* err);
    // The frame whose time stamp is closest to `seconds` (for fixed-rate output).
    int frameAtTime(double seconds) const;

    Strategy strategy() const { return strategy_; }
    int preRollWindow() const { return window_; }

private:
    void calibrate();
    const FFMS_Frame* raw(int n, FFMS_ErrorInfo* err); // one FFMS2 request, tracking its position
    int keyFrameAtOrBefore(int n) const;
    int preRollStart(int n) const;

    uint64_t fingerprint(const FFMS_Frame& frame) const;

    FFMS_VideoSource* video_;
    int rowBytes_, rows_;
    int frameCount_ = 0;
    std::vector<int> keyFrames_;      // ascending, display order
    std::vector<double> timesMs_;     // time stamp of every frame
    int position_ = -1;               // last frame requested from FFMS2
    Strategy strategy_ = Strategy::Direct;
    int window_ = 0;                  // frames from a key frame that need the pre-roll
};

} // namespace asif
