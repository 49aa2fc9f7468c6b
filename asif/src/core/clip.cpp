/*
 * Implements Clip's public entry points, which clamp or pad each request before calling the
 * subclass hooks, plus the default hooks and the parity rule taken from the image-type bits.
 * getFrame throws for a clip without frames or video. getParity and getAudio never pass a hook an
 * index outside the clip.
 */
#include "core/clip.h"
#include "core/error.h"

#include <algorithm>
#include <cstring>

namespace asif {

namespace {
int clampFrame(const VideoInfo& vi, int n)
{
    if (vi.num_frames <= 0 || !hasVideo(vi)) fail("GetFrame: the clip has no video");
    return std::clamp(n, 0, vi.num_frames - 1);
}
} // namespace

FramePtr Clip::getFrame(int n) { return frame(clampFrame(vi_, n)); }

bool Clip::getParity(int n)
{
    if (vi_.num_frames <= 0) return parityFromImageType(vi_, 0);
    return parity(std::clamp(n, 0, vi_.num_frames - 1));
}

void Clip::getAudio(void* buffer, int64_t start, int64_t count)
{
    if (count <= 0) return;
    const int64_t frameBytes = bytesPerAudioFrame(vi_);
    if (frameBytes == 0) return;
    auto* out = static_cast<uint8_t*>(buffer);
    // Silence outside the clip's samples; the rest comes from audio().
    int64_t end = start + count;
    // Only [inStart, inEnd) is asked of audio(). For example, start -5, count 10 and 100 samples
    // give inStart 0 and inEnd 5: five frames of silence, then audio(out + 5 * frameBytes, 0, 5).
    int64_t inStart = std::max<int64_t>(start, 0), inEnd = std::min<int64_t>(end, vi_.num_audio_samples);
    if (inStart >= inEnd) {
        std::memset(out, 0, size_t(count * frameBytes));
        return;
    }
    if (inStart > start) std::memset(out, 0, size_t((inStart - start) * frameBytes));
    audio(out + (inStart - start) * frameBytes, inStart, inEnd - inStart);
    if (end > inEnd) std::memset(out + (inEnd - start) * frameBytes, 0, size_t((end - inEnd) * frameBytes));
}

bool Clip::parity(int n) { return parityFromImageType(vi_, n); }

void Clip::audio(void* buffer, int64_t, int64_t count)
{
    std::memset(buffer, 0, size_t(count * bytesPerAudioFrame(vi_)));
}

bool parityFromImageType(const VideoInfo& vi, int n)
{
    // For example, TFF and field-based with n = 3 give true ^ true = false; with n = 4 they give
    // true.
    if (vi.image_type & IT_TFF) return true ^ (isFieldBased(vi) && (n & 1));
    if (vi.image_type & IT_BFF) return false ^ (isFieldBased(vi) && (n & 1));
    return false;
}

} // namespace asif
