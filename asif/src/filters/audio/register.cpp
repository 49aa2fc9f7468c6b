/*
 * Script functions for a clip's audio. AudioDub pairs the video of one clip with the audio of
 * another. DelayAudio shifts audio by a time given in seconds, converted to samples. WavSource
 * opens one or more WAVE files and plays them one after the other. Both clip classes only forward
 * frame and audio requests to their sources. They differ from their sources only in the audio
 * fields or the sample offset set in their VideoInfo at construction.
 */
#include "core/error.h"
#include "filters/audio/wav_source.h"
#include "filters/builtins.h"

#include <cmath>

namespace asif {

namespace {

// Video of one clip with the audio of another.
class AudioDubClip : public Clip {
public:
    // The output starts as a copy of the video clip's info, and the four audio fields are then
    // replaced by the audio clip's.
    AudioDubClip(ClipPtr video, ClipPtr audio) : Clip(video->vi()), video_(std::move(video)), audio_(std::move(audio))
    {
        const VideoInfo& a = audio_->vi();
        vi_.audio_samples_per_second = a.audio_samples_per_second;
        vi_.sample_type = a.sample_type;
        vi_.nchannels = a.nchannels;
        vi_.num_audio_samples = a.num_audio_samples;
    }

protected:
    FramePtr frame(int n) override { return video_->getFrame(n); }
    bool parity(int n) override { return video_->getParity(n); }
    void audio(void* buffer, int64_t start, int64_t count) override { audio_->getAudio(buffer, start, count); }

private:
    ClipPtr video_, audio_;
};

// Audio shifted by a number of samples: positive starts it later.
class DelayAudioClip : public FilterClip {
public:
    DelayAudioClip(ClipPtr child, int64_t delay) : FilterClip(std::move(child)), delay_(delay)
    {
        // A positive delay lengthens the audio and a negative one shortens it, never below zero:
        // 1000 samples with a delay of -1500 gives 0.
        vi_.num_audio_samples = std::max<int64_t>(0, vi_.num_audio_samples + delay_);
    }

protected:
    FramePtr frame(int n) override { return child_->getFrame(n); }
    // Output sample s is child sample s - delay: with a delay of 480, output sample 480 is child
    // sample 0.
    void audio(void* buffer, int64_t start, int64_t count) override { child_->getAudio(buffer, start - delay_, count); }

private:
    int64_t delay_;
};

} // namespace

void registerAudioFunctions(FunctionTable& table)
{
    table.add("AudioDub", "cc", [](const Args& a, Environment&) -> Value {
        const ClipPtr &x = a.clip(0), &y = a.clip(1);
        // A clip counts as having audio when its sample rate is positive.
        bool xAudio = x->vi().audio_samples_per_second > 0, yAudio = y->vi().audio_samples_per_second > 0;
        // The first clip supplies the video when it can; otherwise the roles are swapped, and fail
        // does not return.
        if (hasVideo(x->vi()) && yAudio) return Value(ClipPtr(std::make_shared<AudioDubClip>(x, y)));
        if (hasVideo(y->vi()) && xAudio) return Value(ClipPtr(std::make_shared<AudioDubClip>(y, x)));
        fail("AudioDub: need an audio and a video track");
    });
    table.add("DelayAudio", "cf", [](const Args& a, Environment&) -> Value {
        const ClipPtr& c = a.clip(0);
        // Seconds become samples at the clip's rate, rounded: 0.5 at 48000 Hz gives 24000.
        int64_t delay = std::llround(double(a[1].asFloat()) * c->vi().audio_samples_per_second);
        return Value(ClipPtr(std::make_shared<DelayAudioClip>(c, delay)));
    });
    table.add("WavSource", "s+", [](const Args& a, Environment&) -> Value {
        std::vector<ClipPtr> parts;
        // Files are opened in argument order, and joinAudio then rejects a mix of formats.
        for (const Value& v : a[0].asArray()) parts.push_back(openWav(v.asString()));
        return Value(joinAudio(parts));
    });
}

} // namespace asif
