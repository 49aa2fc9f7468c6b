#pragma once
#include "core/clip.h"
#include "filters/source/accurate_reader.h"
#include "filters/source/ffms_support.h"
#include "filters/source/frame_pool.h"
#include "filters/source/read_ahead.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace asif {

// How a source function wants its file opened.
struct MediaSourceOptions {
    static constexpr int kRffAuto = -1;

    std::string function;        // names the caller in error messages
    std::string path;
    // Index
    bool cache = true;
    std::string cacheFile;       // empty = beside the file or in the user's cache folder
    // Video: track -1 = first video track, -2 = no video
    int videoTrack = -1;
    // Decoder threads; <= 0 means one: FFMS2 seeks far less reliably with frame-threaded
    // decoding, and one thread keeps random access both exact and fast.
    int threads = -1;
    int seekMode = 1;            // -1..3 as FFMS2
    int fpsNum = -1, fpsDen = 1; // fpsNum > 0: constant rate by dropping/duplicating frames
    int width = -1, height = -1; // > 0: scaled in the decoder
    std::string resizer = "BICUBIC";
    std::string colorspace;      // "" = nearest to the decoded format; YV12, YUY2, RGB32, RGB24
    std::string timecodes;       // v2 timecode file to write, "" = none
    // Repeat-field flags: 0 ignore, 1 honour, 2 force film; -1 (not given) honours them on
    // MPEG-1/2 video, as a player shows such a stream, and leaves every other stream as coded.
    int rffMode = kRffAuto;
    // Audio: track -1 = first audio track, -2 = no audio
    int audioTrack = -2;
    bool audioRequired = true;   // false: a file without audio simply gives no audio
};

// A clip read through FFMS2: video frames decoded frame-accurately and copied
// once into engine frames (ahead of ascending requests, on the thread pool),
// audio read on demand.
class MediaSourceClip : public Clip {
public:
    static ClipPtr open(const MediaSourceOptions& options);

protected:
    FramePtr frame(int n) override;
    void audio(void* buffer, int64_t start, int64_t count) override;

private:
    explicit MediaSourceClip(const MediaSourceOptions& options);
    void openVideo(FFMS_Index* index);
    void openAudio(FFMS_Index* index);
    [[noreturn]] void failWith(const std::string& what, const std::string& detail) const;

    MediaSourceOptions options_;
    ffms::VideoSourcePtr video_;
    ffms::AudioSourcePtr audio_;
    std::unique_ptr<AccurateFrameReader> reader_;
    std::shared_ptr<FramePool> pool_;
    void applyRepeatFields(const FFMS_VideoProperties& props, int track);
    enum class Rows { All, Top, Bottom };
    void copyPicture(Frame& out, const FFMS_Frame& f, Rows rows) const;
    const FFMS_Frame* decode(int n);
    FramePtr produce(int n); // decodes and copies frame n

    double firstTime_ = 0.0;     // seconds, for fpsNum
    // Honoured repeat-field flags: the source frames of each output frame's top and bottom field.
    std::vector<int> topSource_, bottomSource_;
    std::mutex mutex_;           // FFMS2 sources are not thread-safe
    // Last, so that it stops (and no longer decodes) before the decoder goes.
    std::unique_ptr<ReadAhead> ahead_;
};

struct Rate {
    uint32_t num, den;
};

// A rate averaged over `frames` frames, snapped to the standard rate it rounds to: one whose
// whole duration differs from the average's by less than a frame. Any other rate stays (num 0
// when it is none).
Rate standardRate(double fps, int frames);

// Case-insensitive format names of the colorspace arguments; 0 for unknown.
int32_t pixelTypeFromName(const std::string& name);

} // namespace asif
