#include "filters/source/accurate_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace asif {

namespace {
// Frames after the calibration key frame checked one by one, and the GOP length
// beyond which the start of the file is not measured (the decoding would cost too much).
constexpr int kCloseProbes = 8;
constexpr int kLateProbe = 15;
constexpr int kMaxCalibrationFrames = 400;
} // namespace

AccurateFrameReader::AccurateFrameReader(FFMS_VideoSource* video, bool seekingAllowed, int rowBytes, int rows)
    : video_(video), rowBytes_(rowBytes), rows_(rows)
{
    FFMS_Track* track = FFMS_GetTrackFromVideo(video);
    frameCount_ = FFMS_GetNumFrames(track);
    const FFMS_TrackTimeBase* base = FFMS_GetTimeBase(track);
    timesMs_.reserve(size_t(frameCount_));
    for (int i = 0; i < frameCount_; ++i) {
        const FFMS_FrameInfo* info = FFMS_GetFrameInfo(track, i);
        if (info->KeyFrame) keyFrames_.push_back(i);
        timesMs_.push_back(double(info->PTS) * double(base->Num) / double(base->Den));
    }
    // The start of the file is always a safe place to decode from.
    if (keyFrames_.empty() || keyFrames_.front() != 0) keyFrames_.insert(keyFrames_.begin(), 0);
    if (!seekingAllowed) {
        strategy_ = Strategy::Linear;
        return;
    }
    calibrate();
}

uint64_t AccurateFrameReader::fingerprint(const FFMS_Frame& frame) const
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0x100000001b3ull;
    };
    mix(uint64_t(uint8_t(frame.PictType)));
    mix(uint64_t(frame.KeyFrame));
    for (int y = 0; y < rows_; ++y) {
        const uint8_t* row = frame.Data[0] + ptrdiff_t(y) * frame.Linesize[0];
        for (int x = 0; x < rowBytes_; ++x) mix(row[x]);
    }
    return h;
}

const FFMS_Frame* AccurateFrameReader::raw(int n, FFMS_ErrorInfo* err)
{
    const FFMS_Frame* f = FFMS_GetFrame(video_, n, err);
    position_ = f ? n : -1;
    return f;
}

int AccurateFrameReader::keyFrameAtOrBefore(int n) const
{
    auto it = std::upper_bound(keyFrames_.begin(), keyFrames_.end(), n);
    return *(it - 1); // keyFrames_ starts with 0
}

int AccurateFrameReader::preRollStart(int n) const
{
    for (;;) {
        int key = keyFrameAtOrBefore(n);
        if (key == 0 || n - key >= window_) return n;
        n = key - 1;
    }
}

const FFMS_Frame* AccurateFrameReader::get(int n, FFMS_ErrorInfo* err)
{
    // The next frame, or the same one again (FFMS2 keeps it), never needs a seek.
    if (n == position_ + 1 || n == position_ || strategy_ == Strategy::Direct) return raw(n, err);
    int start;
    if (strategy_ == Strategy::Linear) {
        start = n > position_ && position_ >= 0 ? position_ + 1 : 0;
    } else {
        int key = keyFrameAtOrBefore(n);
        if (key == 0 || n - key >= window_) return raw(n, err);
        start = preRollStart(key - 1);
        // Already decoding inside the pre-roll span: continue from there.
        if (position_ >= start && position_ < n) start = position_ + 1;
    }
    for (int i = start; i < n; ++i)
        if (!raw(i, err)) return nullptr;
    return raw(n, err);
}

int AccurateFrameReader::frameAtTime(double seconds) const
{
    if (timesMs_.empty()) return 0;
    double ms = seconds * 1000.0;
    auto it = std::lower_bound(timesMs_.begin(), timesMs_.end(), ms);
    if (it == timesMs_.begin()) return 0;
    if (it == timesMs_.end()) return frameCount_ - 1;
    int after = int(it - timesMs_.begin());
    return ms - timesMs_[size_t(after - 1)] <= timesMs_[size_t(after)] - ms ? after - 1 : after;
}

void AccurateFrameReader::calibrate()
{
    strategy_ = Strategy::Direct;
    if (keyFrames_.size() < 2) return; // every target is reached from the start
    const int key = keyFrames_[1];
    const int next = keyFrames_.size() > 2 ? keyFrames_[2] : frameCount_;
    std::vector<int> probes;
    for (int j = 0; j < kCloseProbes && key + j < next && key + j < frameCount_ - 1; ++j) probes.push_back(key + j);
    int late = std::min({next - 1, key + kLateProbe, frameCount_ - 2});
    if (!probes.empty() && late > probes.back()) probes.push_back(late);
    if (probes.empty()) return;
    const int park = probes.back() + 1; // requested before every probe, so that the probe is a backward seek
    if (park >= kMaxCalibrationFrames) return;

    // The probes may leave FFMS2 counting frames wrongly: afterwards nothing about its position is trusted.
    struct ForgetPosition {
        int& position;
        ~ForgetPosition() { position = -1; }
    } forget{position_};

    // Reference: plain linear decoding from the start.
    ffms::ErrorInfo ignored;
    FFMS_ErrorInfo* noError = ignored.get();
    std::vector<uint64_t> reference(size_t(park) + 1);
    if (!raw(0, noError)) return;
    for (int i = 0; i <= park; ++i) {
        const FFMS_Frame* f = raw(i, noError);
        if (!f) return;
        reference[size_t(i)] = fingerprint(*f);
    }
    auto probeIsRight = [&](int n) {
        if (!raw(park, noError)) return false;
        const FFMS_Frame* f = get(n, noError);
        return f && fingerprint(*f) == reference[size_t(n)];
    };

    int worstOffset = -1;
    for (int n : probes)
        if (!probeIsRight(n)) worstOffset = std::max(worstOffset, n - key);
    if (worstOffset < 0) return;
    if (worstOffset >= kCloseProbes - 1) {
        // Wrong well inside the GOP: the numbering itself is off after a seek.
        strategy_ = Strategy::Linear;
        return;
    }
    strategy_ = Strategy::PreRoll;
    window_ = worstOffset + 1;
    for (int n : probes) {
        if (!probeIsRight(n)) {
            strategy_ = Strategy::Linear;
            window_ = 0;
            return;
        }
    }
}

} // namespace asif
