#include "filters/source/accurate_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace asif {

namespace {
// Frames after the calibration key frame checked one by one, and the GOP length
// beyond which the start of the file is not measured (the decoding would cost too much).
constexpr int kCloseProbes = 8;
constexpr int kLateProbe = 15;
constexpr int kMaxCalibrationFrames = 400;
// GOPs probed (from the second on), and the frames checked one by one after the third key frame.
constexpr size_t kProbedGops = 2;
constexpr int kFurtherCloseProbes = 2;
// A request this close after FFMS2's position is decoded on by FFMS2.
constexpr int kStepAhead = 4;
// Mean GOP length from which jumps are worth a decoder of their own.
constexpr int kMinJumpGop = 4;
// Key frames around which the jump decoder is tried at open.
constexpr size_t kJumpProbeKeys = 2;

uint64_t mixed(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }
} // namespace

AccurateFrameReader::AccurateFrameReader(FFMS_VideoSource* video, bool seekingAllowed, const Output& output)
    : video_(video), output_(output)
{
    const AVPixelFormat format = AVPixelFormat(output.pixelFormat);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int i = 0; desc && i < av_pix_fmt_count_planes(format); ++i) {
        const bool chroma = (i == 1 || i == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        planes_.push_back({av_image_get_linesize(format, output.width, i),
                           chroma ? -((-output.height) >> desc->log2_chroma_h) : output.height});
    }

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
    if (!seekingAllowed) strategy_ = Strategy::Linear;
    calibrated_ = !seekingAllowed;
}

// Every byte the caller copies out of the frame.
uint64_t AccurateFrameReader::pictureHash(const FFMS_Frame& frame) const
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t p = 0; p < planes_.size(); ++p) {
        for (int y = 0; y < planes_[p].rows; ++y) {
            const uint8_t* row = frame.Data[p] + ptrdiff_t(y) * frame.Linesize[p];
            // Eight bytes a step (every step is a bijection, so a single difference always shows).
            for (int x = 0; x < planes_[p].rowBytes; x += 8) {
                uint64_t word = 0;
                std::memcpy(&word, row + x, size_t(std::min(8, planes_[p].rowBytes - x)));
                h = mixed(h, word);
            }
        }
    }
    return h;
}

// The picture's hash with the frame's type.
uint64_t AccurateFrameReader::fingerprint(const FFMS_Frame& frame, uint64_t picture)
{
    return mixed(mixed(picture, uint64_t(uint8_t(frame.PictType))), uint64_t(frame.KeyFrame));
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
    // The next frame, or the same again, is read the same way whatever the measurement finds.
    if (!calibrated_ && n != position_ + 1 && n != position_) {
        calibrated_ = true;
        calibrate();
    }
    const bool ffmsNear = position_ >= 0 && n >= position_ && n - position_ <= kStepAhead;
    if (!jumpsCalibrated_ && position_ >= 0 && !ffmsNear) {
        // At the first far jump, so that opening and reading in order cost nothing more.
        jumpsCalibrated_ = true;
        calibrateJumps();
    }
    if (jumper_) {
        if (n == jumper_->position() || jumper_->continuesTo(n) || !ffmsNear)
            if (const FFMS_Frame* f = jump(n)) return f;
    }
    return throughFfms(n, err);
}

// A frame from the jump decoder, if it reached it and it looks as calibrated.
const FFMS_Frame* AccurateFrameReader::jump(int n)
{
    const FFMS_Frame* f = jumper_->get(n);
    if (!f || f->EncodedWidth != jumperWidth_ || f->EncodedHeight != jumperHeight_ ||
        f->EncodedPixelFormat != jumperFormat_)
        return nullptr;
    return f;
}

const FFMS_Frame* AccurateFrameReader::throughFfms(int n, FFMS_ErrorInfo* err)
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
    // Probes after the second key frame, one by one, then a few after the third: in some program
    // streams FFMS2 reaches the second GOP rightly (its seek falls back to the start of the file)
    // but numbers every later one a frame off.
    struct Probe {
        int frame, offset; // offset: from its key frame
    };
    std::vector<Probe> probes;
    for (size_t k = 1; k <= kProbedGops && k < keyFrames_.size(); ++k) {
        const int key = keyFrames_[k];
        const int next = k + 1 < keyFrames_.size() ? keyFrames_[k + 1] : frameCount_;
        const int close = k == 1 ? kCloseProbes : kFurtherCloseProbes;
        std::vector<Probe> gop;
        for (int j = 0; j < close && key + j < next && key + j < frameCount_ - 1; ++j) gop.push_back({key + j, j});
        const int late = std::min({next - 1, key + kLateProbe, frameCount_ - 2});
        if (!gop.empty() && late > gop.back().frame) gop.push_back({late, late - key});
        // The third GOP is measured only when it keeps the decoding at open short.
        if (gop.empty() || (k > 1 && gop.back().frame + 1 >= kMaxCalibrationFrames)) break;
        probes.insert(probes.end(), gop.begin(), gop.end());
    }
    if (probes.empty()) return;
    const int park = probes.back().frame + 1; // requested before every probe, so that the probe is a backward seek
    if (park >= kMaxCalibrationFrames) return;
    // The linear pass also covers the jump decoder's probes.
    const int linearEnd = std::min(std::max(park, jumpProbeEnd()), frameCount_ - 1);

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
    for (int i = 0; i <= linearEnd; ++i) {
        const FFMS_Frame* f = raw(i, noError);
        if (!f) return;
        const uint64_t picture = pictureHash(*f);
        linearPictures_.push_back(picture);
        if (i <= park) reference[size_t(i)] = fingerprint(*f, picture);
    }
    auto probeIsRight = [&](const Probe& p) {
        if (!raw(park, noError)) return false;
        const FFMS_Frame* f = throughFfms(p.frame, noError);
        return f && fingerprint(*f, pictureHash(*f)) == reference[size_t(p.frame)];
    };

    int worstOffset = -1;
    for (const Probe& p : probes)
        if (!probeIsRight(p)) worstOffset = std::max(worstOffset, p.offset);
    if (worstOffset < 0) return;
    if (worstOffset >= kCloseProbes - 1) {
        // Wrong well inside the GOP: the numbering itself is off after a seek.
        strategy_ = Strategy::Linear;
        return;
    }
    strategy_ = Strategy::PreRoll;
    window_ = worstOffset + 1;
    for (const Probe& p : probes) {
        if (!probeIsRight(p)) {
            strategy_ = Strategy::Linear;
            window_ = 0;
            return;
        }
    }
}

// The last frame the jump decoder's calibration compares: a little past the third key frame.
int AccurateFrameReader::jumpProbeEnd() const
{
    return keyFrames_[std::min(keyFrames_.size() - 1, kJumpProbeKeys)] + 3;
}

void AccurateFrameReader::calibrateJumps()
{
    const Output& output = output_;
    // All-intra and short-GOP streams gain nothing: FFMS2 reaches their frames directly.
    if (keyFrames_.size() < 2 ||
        keyFrames_.size() * kMinJumpGop > size_t(frameCount_))
        return;
    // Reference: FFMS2's linear pass of the calibration.
    const int last = std::min(jumpProbeEnd(), frameCount_ - 1);
    if (int(linearPictures_.size()) <= last) return;
    const std::vector<uint64_t> reference = std::move(linearPictures_);
    ffms::ErrorInfo ignored;
    const FFMS_Frame* f = raw(0, ignored.get());
    // Only frames FFMS2 hands out as decoded (unscaled, unconverted) can be matched.
    if (!f || f->ScaledWidth != f->EncodedWidth || f->ScaledHeight != f->EncodedHeight ||
        f->ConvertedPixelFormat != f->EncodedPixelFormat || f->EncodedPixelFormat != output.pixelFormat ||
        f->EncodedWidth < output.width || f->EncodedHeight < output.height)
        return;
    jumperWidth_ = f->EncodedWidth;
    jumperHeight_ = f->EncodedHeight;
    jumperFormat_ = f->EncodedPixelFormat;
    std::unique_ptr<JumpDecoder> jumper =
        JumpDecoder::open(output.path, output.track, FFMS_GetTrackFromVideo(video_));
    if (!jumper) return;

    // Jumps both ways around key frames: onto them, just after, just before (the frames of an open GOP
    // shown before its key frame), a step on, and the first and last frames.
    std::vector<int> probes{last};
    for (size_t k = std::min(keyFrames_.size() - 1, kJumpProbeKeys); k >= 1; --k) {
        const int key = keyFrames_[k];
        for (int n : {key + 1, key + 2, key - 1, key, key - 2})
            if (n >= 0 && n <= last) probes.push_back(n);
    }
    probes.push_back(0);
    std::swap(jumper_, jumper);
    for (int n : probes) {
        const FFMS_Frame* f = jump(n);
        if (!f || pictureHash(*f) != reference[size_t(n)]) {
            jumper_.reset();
            return;
        }
    }
}

} // namespace asif
