#pragma once
#include <asif/asif.h>

#include <cstdint>

namespace asif {

// Format tests: a format is present when all bits of its constant are set.
inline bool hasFormat(const VideoInfo& vi, int32_t cs) { return (vi.pixel_type & cs) == cs; }
inline bool isYV12(const VideoInfo& vi) { return hasFormat(vi, CS_YV12) || hasFormat(vi, CS_I420); }
inline bool isYUY2(const VideoInfo& vi) { return hasFormat(vi, CS_YUY2); }
inline bool isRGB32(const VideoInfo& vi) { return hasFormat(vi, CS_BGR32); }
inline bool isRGB24(const VideoInfo& vi) { return hasFormat(vi, CS_BGR24); }
inline bool isRGB(const VideoInfo& vi) { return (vi.pixel_type & CS_BGR) != 0; }
inline bool isPlanar(const VideoInfo& vi) { return (vi.pixel_type & CS_PLANAR) != 0; }
inline bool hasVideo(const VideoInfo& vi) { return vi.width > 0; }
inline bool hasAudio(const VideoInfo& vi) { return vi.audio_samples_per_second > 0 && vi.num_audio_samples > 0; }
inline bool isFieldBased(const VideoInfo& vi) { return (vi.image_type & IT_FIELDBASED) != 0; }

int bytesPerPixel(const VideoInfo& vi);    // interleaved formats; 1 for YV12 luma
int bytesPerSample(const VideoInfo& vi);   // audio, one channel
int bytesPerAudioFrame(const VideoInfo& vi);

// Frame rate helpers; rates are kept reduced.
void setFrameRate(VideoInfo& vi, uint32_t num, uint32_t den);
// Turns a float rate into a ratio: k/1001 when that rounds back to the float,
// otherwise a small continued-fraction approximation.
void floatToRatio(float fps, uint32_t& num, uint32_t& den);

// Audio position of video frame n and the frame of audio sample s (64-bit).
int64_t audioSamplesFromFrames(const VideoInfo& vi, int64_t frames);
int64_t framesFromAudioSamples(const VideoInfo& vi, int64_t samples);

VideoInfo emptyVideoInfo();

} // namespace asif
