/*
 * Plays source clips one after another. join checks that every piece matches the first in size,
 * pixel type and audio format. The constructor records each piece's first frame and first audio
 * sample, plus the totals. Frame and parity requests map a joined frame number to its piece by
 * binary search, while audio requests walk the pieces and split the range at their sample
 * boundaries.
 */
#include "filters/source/joined_clip.h"
#include "core/error.h"

#include <algorithm>
#include <cstring>

namespace asif {

ClipPtr JoinedClip::join(const std::string& function, std::vector<ClipPtr> pieces)
{
    if (pieces.empty()) throw AsifError(function + ": no files given");
    // A single piece is returned as is, with no wrapper.
    if (pieces.size() == 1) return pieces.front();
    VideoInfo vi = pieces.front()->vi();
    for (const ClipPtr& piece : pieces) {
        const VideoInfo& other = piece->vi();
        if (other.width != vi.width || other.height != vi.height)
            throw AsifError(function + ": the files differ in frame size");
        if (other.pixel_type != vi.pixel_type) throw AsifError(function + ": the files differ in pixel type");
        if (hasAudio(vi) != hasAudio(other) ||
            (hasAudio(vi) && (other.audio_samples_per_second != vi.audio_samples_per_second ||
                              other.nchannels != vi.nchannels || other.sample_type != vi.sample_type)))
            throw AsifError(function + ": the files differ in audio format");
    }
    return ClipPtr(new JoinedClip(vi, std::move(pieces)));
}

JoinedClip::JoinedClip(const VideoInfo& vi, std::vector<ClipPtr> pieces) : Clip(vi), pieces_(std::move(pieces))
{
    int64_t frames = 0;
    for (const ClipPtr& piece : pieces_) {
        firstFrame_.push_back(int(frames));
        // Sample offsets are derived from frame counts, so each piece's audio span matches its
        // video length.
        firstSample_.push_back(audioSamplesFromFrames(vi_, frames));
        frames += piece->vi().num_frames;
    }
    // Frame numbers are int, so a total above 0x7fffffff is rejected before it is narrowed.
    if (frames > 0x7fffffff) throw AsifError("the joined clip is too long");
    firstFrame_.push_back(int(frames));
    vi_.num_frames = int(frames);
    int64_t samples = audioSamplesFromFrames(vi_, frames);
    firstSample_.push_back(samples);
    if (hasAudio(vi_)) vi_.num_audio_samples = samples;
}

size_t JoinedClip::pieceOfFrame(int n) const
{
    // Searching up to end() - 1 leaves out the total. With {0,100,250} and n=100, upper_bound
    // stops at index 2, which gives piece 1, while n=99 gives piece 0.
    auto it = std::upper_bound(firstFrame_.begin(), firstFrame_.end() - 1, n);
    return size_t(it - firstFrame_.begin()) - 1;
}

FramePtr JoinedClip::frame(int n)
{
    size_t i = pieceOfFrame(n);
    return pieces_[i]->getFrame(n - firstFrame_[i]);
}

bool JoinedClip::parity(int n)
{
    size_t i = pieceOfFrame(n);
    return pieces_[i]->getParity(n - firstFrame_[i]);
}

void JoinedClip::audio(void* buffer, int64_t start, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t frameBytes = bytesPerAudioFrame(vi_);
    const int64_t end = start + count;
    for (size_t i = 0; i < pieces_.size() && start < end; ++i) {
        int64_t pieceStart = firstSample_[i], pieceEnd = firstSample_[i + 1];
        // Pieces that end at or before the current sample are skipped.
        if (start >= pieceEnd) continue;
        int64_t n = std::min(end, pieceEnd) - start;
        // The piece fills silence past its own audio.
        pieces_[i]->getAudio(out, start - pieceStart, n);
        out += n * frameBytes;
        start += n;
    }
    // A request reaching past the joined total is filled with zero bytes.
    if (start < end) std::memset(out, 0, size_t((end - start) * frameBytes));
}

} // namespace asif
