#pragma once
#include "filters/source/ffms_support.h"
#include "filters/source/jump_decoder.h"

#include <cstdint>
#include <memory>
#include <string>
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
// decoding, at the first request that is not the next frame (reading in order
// needs none of it), then:
//  - seeks directly when the file shows no such fault (no extra cost);
//  - for targets just after a key frame, seeks into the previous GOP and
//    decodes forward ("pre-roll"), which reaches them correctly;
//  - decodes linearly from the start when neither is reliable.
// Far jumps in streams with long GOPs go through a JumpDecoder of its own,
// which skips the frames the target does not need; it is used only when a
// few jumps at the first far request give exactly the frames of linear
// decoding (measured against the calibration's linear pass), and any frame
// it cannot reach is read the usual way. Stepping forward stays with the
// decoder that is already there.
class AccurateFrameReader {
public:
    enum class Strategy { Direct, PreRoll, Linear };

    // The file, and the part of each output frame the caller copies (tells frames apart).
    struct Output {
        std::string path;
        int track = -1;      // the FFMS2 video track
        int pixelFormat = 0; // libavutil's pixel format of FFMS2's output frames
        int width = 0, height = 0;
    };

    // seekingAllowed = false: linear decoding only (seek modes -1 and 0).
    AccurateFrameReader(FFMS_VideoSource* video, bool seekingAllowed, const Output& output);

    const FFMS_Frame* get(int n, FFMS_ErrorInfo* err);
    // The frame whose time stamp is closest to `seconds` (for fixed-rate output).
    int frameAtTime(double seconds) const;

    Strategy strategy() const { return strategy_; } // known after the first request out of order
    int preRollWindow() const { return window_; }
    // True when far jumps skip the frames the target does not need (known after the first far jump).
    bool decodesJumps() const { return jumper_ != nullptr; }

private:
    void calibrate();
    void calibrateJumps();
    const FFMS_Frame* throughFfms(int n, FFMS_ErrorInfo* err);
    const FFMS_Frame* jump(int n);
    const FFMS_Frame* raw(int n, FFMS_ErrorInfo* err); // one FFMS2 request, tracking its position
    int keyFrameAtOrBefore(int n) const;
    int preRollStart(int n) const;

    int jumpProbeEnd() const;

    uint64_t pictureHash(const FFMS_Frame& frame) const;
    static uint64_t fingerprint(const FFMS_Frame& frame, uint64_t picture);

    struct Plane {
        int rowBytes, rows;
    };
    FFMS_VideoSource* video_;
    Output output_;
    std::vector<Plane> planes_;
    std::unique_ptr<JumpDecoder> jumper_;
    int jumperWidth_ = 0, jumperHeight_ = 0, jumperFormat_ = -1; // what its frames must look like
    std::vector<uint64_t> linearPictures_; // pictures of the calibration's linear pass, until used
    bool calibrated_ = false;      // the strategy measured (or none needed)
    bool jumpsCalibrated_ = false;
    int frameCount_ = 0;
    std::vector<int> keyFrames_;      // ascending, as FFMS2 marks them
    std::vector<double> timesMs_;     // time stamp of every frame
    int position_ = -1;               // last frame requested from FFMS2
    Strategy strategy_ = Strategy::Direct;
    int window_ = 0;                  // frames from a key frame that need the pre-roll
};

} // namespace asif
