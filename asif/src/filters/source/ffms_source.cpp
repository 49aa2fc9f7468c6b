/*
 * Opens a file through FFMS2 as an engine clip: open validates the options, obtains an index, then
 * fills the clip's video info from the video track and then the audio track, each optional. Video
 * frames reach callers through ReadAhead, which calls produce; produce decodes under a mutex
 * through an AccurateFrameReader (decode maps output numbers to source times when a fixed rate is
 * asked for) and copies the planes into a pooled frame, weaving two coded pictures field by field
 * when repeat-field flags are honoured. Audio is read straight from FFMS2 under the same mutex.
 * standardRate snaps measured rates to common broadcast and film rates.
 */
#include "filters/source/ffms_source.h"
#include "core/error.h"
#include "core/files_read.h"
#include "core/function_table.h"
#include "filters/source/index_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace asif {

namespace {

// The engine's pixel type that best keeps a decoded format.
int32_t nearestPixelType(int avFormat)
{
    // No descriptor falls back to YV12; RGB or palette formats become BGR32; three or more
    // components with only horizontally halved chroma (4:2:2) become YUY2; everything else,
    // including 4:4:4 and gray, becomes YV12.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(avFormat));
    if (!desc) return CS_YV12;
    if (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) return CS_BGR32;
    if (desc->nb_components >= 3 && desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0) return CS_YUY2;
    return CS_YV12;
}

// The FFMS2 output format for an engine pixel type; full-range 4:2:0 keeps its samples.
int outputFormatFor(int32_t pixelType, int avFormat)
{
    // For YV12, a full-range YUVJ420P source is requested as YUVJ420P so FFMS2 does not rescale
    // its sample range; every other format asks for limited-range YUV420P.
    switch (pixelType) {
    case CS_YUY2: return AV_PIX_FMT_YUYV422;
    case CS_BGR32: return AV_PIX_FMT_BGRA;
    case CS_BGR24: return AV_PIX_FMT_BGR24;
    default: return avFormat == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    }
}

int resizerFromName(const std::string& name)
{
    // Matched case-insensitively; 0 marks an unknown name, which openVideo rejects.
    static const std::pair<const char*, int> names[] = {
        {"FAST_BILINEAR", FFMS_RESIZER_FAST_BILINEAR}, {"BILINEAR", FFMS_RESIZER_BILINEAR},
        {"BICUBIC", FFMS_RESIZER_BICUBIC},             {"X", FFMS_RESIZER_X},
        {"POINT", FFMS_RESIZER_POINT},                 {"AREA", FFMS_RESIZER_AREA},
        {"BICUBLIN", FFMS_RESIZER_BICUBLIN},           {"GAUSS", FFMS_RESIZER_GAUSS},
        {"SINC", FFMS_RESIZER_SINC},                   {"LANCZOS", FFMS_RESIZER_LANCZOS},
        {"SPLINE", FFMS_RESIZER_SPLINE}};
    for (const auto& [n, value] : names)
        if (equalsNoCase(name, n)) return value;
    return 0;
}

int32_t sampleTypeFor(int ffmsFormat)
{
    // The default also covers double samples, because openAudio has FFMS2 resample them to float
    // first.
    switch (ffmsFormat) {
    case FFMS_FMT_U8: return SAMPLE_INT8;
    case FFMS_FMT_S16: return SAMPLE_INT16;
    case FFMS_FMT_S32: return SAMPLE_INT32;
    default: return SAMPLE_FLOAT; // float, and double converted to float
    }
}

// Rows of an FFMS2 frame copied into a plane; RGB rows go bottom-up.
void copyRows(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rowBytes, int rows, bool bottomUp)
{
    // Bottom-up destination row r takes source row rows-1-r: with 480 rows, row 0 receives source
    // row 479.
    if (!bottomUp) {
        copyPlane(dst, dstPitch, src, srcPitch, rowBytes, rows);
        return;
    }
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + size_t(r) * dstPitch, src + ptrdiff_t(rows - 1 - r) * srcPitch, size_t(rowBytes));
}

// The rates that stream and container timings approximate.
constexpr Rate kStandardRates[] = {{15000, 1001}, {15, 1},  {24000, 1001},  {24, 1},  {25, 1},
                                   {30000, 1001}, {30, 1},  {48000, 1001},  {48, 1},  {50, 1},
                                   {60000, 1001}, {60, 1},  {120000, 1001}, {120, 1}};

} // namespace

Rate standardRate(double fps, int frames)
{
    // Tolerance is a relative error under one frame across the clip, never tighter than 2e-4: for
    // 100 frames at 23.9 fps it is 0.01, so 24000/1001 (error about 0.0032) beats 24/1 (about
    // 0.0042).
    const double tolerance = std::max(1.0 / std::max(frames, 1), 2e-4);
    const Rate* best = nullptr;
    double bestError = tolerance;
    for (const Rate& r : kStandardRates) {
        double error = std::abs(fps * r.den / r.num - 1.0);
        if (error < bestError) best = &r, bestError = error;
    }
    if (best) return *best;
    Rate exact{0, 1};
    // No standard rate is close enough, so the measured rate is turned into a ratio from float
    // precision.
    floatToRatio(float(fps), exact.num, exact.den);
    return exact;
}

namespace {

// Whether track `track` of the file is MPEG-1 or MPEG-2 video (the streams whose repeat-field
// flags a player honours). FFMS2 numbers tracks as libavformat numbers streams.
bool isMpegVideo(const std::string& path, int track)
{
    // Opens the file a second time with libavformat only to read the codec id; an unopenable file
    // counts as not MPEG, so the automatic repeat-field mode leaves it as coded.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    // Program streams announce their streams only as their packets come.
    if (unsigned(track) >= format->nb_streams || format->streams[track]->codecpar->codec_id == AV_CODEC_ID_NONE)
        avformat_find_stream_info(format, nullptr);
    bool mpeg = false;
    // The track can still be out of range after probing, so it is checked again before being read.
    if (unsigned(track) < format->nb_streams) {
        const AVCodecID codec = format->streams[track]->codecpar->codec_id;
        mpeg = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
    }
    avformat_close_input(&format);
    return mpeg;
}

} // namespace

int32_t pixelTypeFromName(const std::string& name)
{
    if (equalsNoCase(name, "YV12") || equalsNoCase(name, "I420")) return CS_YV12;
    if (equalsNoCase(name, "YUY2")) return CS_YUY2;
    if (equalsNoCase(name, "RGB32")) return CS_BGR32;
    if (equalsNoCase(name, "RGB24")) return CS_BGR24;
    return 0;
}

// The clip starts with empty video info; openVideo and openAudio fill it in.
MediaSourceClip::MediaSourceClip(const MediaSourceOptions& options) : Clip(emptyVideoInfo()), options_(options) {}

void MediaSourceClip::failWith(const std::string& what, const std::string& detail) const
{
    // Messages read "<function>: <what> \"<path>\"", with ": <detail>" appended only when there is
    // one.
    std::string text = options_.function + ": " + what + " \"" + options_.path + "\"";
    if (!detail.empty()) text += ": " + detail;
    throw AsifError(text);
}

ClipPtr MediaSourceClip::open(const MediaSourceOptions& options)
{
    // The clip exists before the checks so that its failWith can format their messages; the
    // private constructor rules out make_shared.
    std::shared_ptr<MediaSourceClip> clip(new MediaSourceClip(options));
    std::error_code ec;
    if (options.path.empty() || !std::filesystem::exists(options.path, ec))
        clip->failWith("can't open", "file not found");
    if (std::filesystem::is_directory(options.path, ec)) clip->failWith("can't open", "it is a folder");
    // A device or a pipe would be read without end while it is indexed.
    if (!std::filesystem::is_regular_file(options.path, ec)) clip->failWith("can't open", "it is not a regular file");
    // Options are validated before openIndex so a bad argument fails without the cost of indexing.
    if (options.seekMode < -1 || options.seekMode > 3) clip->failWith("invalid seekmode for", "use -1 to 3");
    if (options.fpsNum > 0 && options.fpsDen <= 0) clip->failWith("invalid fpsden for", "it must be positive");
    noteFileRead(options.path);

    ffms::IndexRequest request;
    request.function = options.function;
    request.source = options.path;
    request.useCache = options.cache;
    request.cacheFile = options.cacheFile;
    request.audioTrack = options.audioTrack;
    ffms::IndexPtr index = ffms::openIndex(request);

    // A track of -2 skips that stream; a clip that ends with neither video nor audio is rejected.
    if (options.videoTrack != -2) clip->openVideo(index.get());
    if (options.audioTrack != -2) clip->openAudio(index.get());
    if (!hasVideo(clip->vi_) && !hasAudio(clip->vi_)) clip->failWith("nothing to read in", "no video or audio track");
    return clip;
}

void MediaSourceClip::openVideo(FFMS_Index* index)
{
    ffms::ErrorInfo err;
    int track = options_.videoTrack;
    if (track == -1) {
        track = FFMS_GetFirstIndexedTrackOfType(index, FFMS_TYPE_VIDEO, err.get());
        if (track < 0) failWith("no video track in", "");
    } else if (track < 0 || track >= FFMS_GetNumTracks(index) ||
               FFMS_GetTrackType(FFMS_GetTrackFromIndex(index, track)) != FFMS_TYPE_VIDEO) {
        failWith("track " + std::to_string(track) + " is not a video track of", "");
    }
    // A track with no frames is refused before a decoder is created for it.
    if (FFMS_GetNumFrames(FFMS_GetTrackFromIndex(index, track)) <= 0) failWith("no video frames in", "");

    const int threads = options_.threads > 0 ? options_.threads : 1;
    video_.reset(FFMS_CreateVideoSource(options_.path.c_str(), track, index, threads, options_.seekMode,
                                        err.get()));
    if (!video_) failWith("can't open the video of", err.message());
    const FFMS_VideoProperties* props = FFMS_GetVideoProperties(video_.get());

    // Frame 0 is decoded once to learn the coded pixel format and size that the output settings
    // depend on.
    const FFMS_Frame* first = FFMS_GetFrame(video_.get(), 0, err.get());
    if (!first) failWith("can't decode the first frame of", err.message());
    const int decodedFormat = first->EncodedPixelFormat;
    const char* formatName = av_get_pix_fmt_name(AVPixelFormat(decodedFormat));
    const std::string formatText = formatName ? formatName : "unknown";

    int32_t pixelType = nearestPixelType(decodedFormat);
    if (!options_.colorspace.empty()) {
        pixelType = pixelTypeFromName(options_.colorspace);
        if (!pixelType) failWith("invalid colorspace \"" + options_.colorspace + "\" for", "use YV12, YUY2, RGB32 or RGB24");
    }
    int resizer = resizerFromName(options_.resizer);
    if (!resizer) failWith("invalid resizer \"" + options_.resizer + "\" for", "");
    int width = options_.width > 0 ? options_.width : first->EncodedWidth;
    int height = options_.height > 0 ? options_.height : first->EncodedHeight;
    // The target list ends with -1, as FFMS_SetOutputFormatV2 expects.
    const int targets[] = {outputFormatFor(pixelType, decodedFormat), -1};
    if (FFMS_SetOutputFormatV2(video_.get(), targets, width, height, resizer, err.get()) != 0)
        failWith("the pixel format " + formatText + " can't be converted for", err.message());

    // Subsampled formats need even sizes: the odd last column or row is left out.
    if (pixelType == CS_YV12 || pixelType == CS_YUY2) width &= ~1;
    if (pixelType == CS_YV12) height &= ~1;
    if (width <= 0 || height <= 0) failWith("the picture is too small in", formatText);

    vi_.width = width;
    vi_.height = height;
    vi_.pixel_type = pixelType;
    // Seek modes -1 and 0 keep the reader linear; it receives the trimmed size and the chosen
    // output format.
    reader_ = std::make_unique<AccurateFrameReader>(video_.get(), options_.seekMode >= 1,
                                                    AccurateFrameReader::Output{options_.path, track, targets[0],
                                                                                width, height});
    // A stream that is neither flagged top field first nor interlaced leaves the order unknown (parity BFF).
    vi_.image_type = props->TopFieldFirst ? IT_TFF : first->InterlacedFrame ? IT_BFF : 0;
    firstTime_ = props->FirstTime;
    if (options_.rffMode < MediaSourceOptions::kRffAuto || options_.rffMode > 2)
        failWith("invalid rffmode for", "use 0, 1 or 2");
    if (options_.rffMode > 0 && options_.fpsNum > 0) failWith("fpsnum and rffmode can't be combined for", "");
    if (options_.fpsNum > 0) {
        // Prefers the end time of the last frame; otherwise extrapolates the average spacing:
        // FirstTime 0, LastTime 9.96 s and 250 frames give 10 s, and 30000/1001 then yields
        // round(299.7) = 300 frames, clamped to 1..1e9.
        double duration = props->LastEndTime > props->LastTime
                              ? props->LastEndTime - props->FirstTime
                              : (props->NumFrames > 1 ? (props->LastTime - props->FirstTime) * props->NumFrames /
                                                            (props->NumFrames - 1)
                                                      : 0.0);
        double frames = std::round(duration * options_.fpsNum / options_.fpsDen);
        vi_.num_frames = frames < 1 ? 1 : frames > 1e9 ? 1000000000 : int(frames);
        setFrameRate(vi_, uint32_t(options_.fpsNum), uint32_t(options_.fpsDen));
    } else {
        vi_.num_frames = props->NumFrames;
        if (props->FPSNumerator > 0 && props->FPSDenominator > 0) {
            Rate rate = standardRate(double(props->FPSNumerator) / props->FPSDenominator, props->NumFrames);
            if (rate.num > 0) setFrameRate(vi_, rate.num, rate.den);
        }
        // Repeat fields are applied only without a fixed rate; the explicit modes were rejected
        // together with fpsNum above, and the automatic mode simply skips them.
        if (options_.rffMode != 0) applyRepeatFields(*props, track);
    }

    // Pool and read-ahead are built last, from the final video info, since applyRepeatFields can
    // change num_frames.
    pool_ = FramePool::create(vi_);
    ahead_ = std::make_unique<ReadAhead>(vi_.num_frames, [this](int n) { return produce(n); });

    if (!options_.timecodes.empty() &&
        FFMS_WriteTimecodes(FFMS_GetTrackFromVideo(video_.get()), options_.timecodes.c_str(), err.get()) != 0)
        failWith("can't write the timecodes \"" + options_.timecodes + "\" of", err.message());
}

void MediaSourceClip::openAudio(FFMS_Index* index)
{
    ffms::ErrorInfo err;
    int track = options_.audioTrack;
    if (track == -1) {
        track = FFMS_GetFirstIndexedTrackOfType(index, FFMS_TYPE_AUDIO, err.get());
        if (track < 0) {
            if (!options_.audioRequired) return;
            failWith("no audio track in", "");
        }
    } else if (track < 0 || track >= FFMS_GetNumTracks(index) ||
               FFMS_GetTrackType(FFMS_GetTrackFromIndex(index, track)) != FFMS_TYPE_AUDIO) {
        failWith("track " + std::to_string(track) + " is not an audio track of", "");
    }
    // Aligned with the first video frame when the file has video, as the video source delivers it.
    ffms::ErrorInfo probe;
    // With no video track, audio is timed from zero instead of from the first video frame.
    int delay = FFMS_GetFirstIndexedTrackOfType(index, FFMS_TYPE_VIDEO, probe.get()) >= 0
                    ? FFMS_DELAY_FIRST_VIDEO_TRACK
                    : FFMS_DELAY_TIME_ZERO;
    audio_.reset(FFMS_CreateAudioSource(options_.path.c_str(), track, index, delay, err.get()));
    if (!audio_) failWith("can't open the audio of", err.message());
    const FFMS_AudioProperties* props = FFMS_GetAudioProperties(audio_.get());
    // Double samples are converted to float.
    if (props->SampleFormat == FFMS_FMT_DBL) {
        FFMS_ResampleOptions* resample = FFMS_CreateResampleOptions(audio_.get());
        resample->SampleFormat = FFMS_FMT_FLT;
        int rc = FFMS_SetOutputFormatA(audio_.get(), resample, err.get());
        FFMS_DestroyResampleOptions(resample);
        if (rc != 0) failWith("can't convert the audio of", err.message());
    }
    vi_.audio_samples_per_second = props->SampleRate;
    vi_.sample_type = sampleTypeFor(props->SampleFormat);
    vi_.nchannels = props->Channels;
    vi_.num_audio_samples = props->NumSamples;
}

void MediaSourceClip::applyRepeatFields(const FFMS_VideoProperties& props, int track)
{
    FFMS_Track* index = FFMS_GetTrackFromVideo(video_.get());
    const int frames = FFMS_GetNumFrames(index);
    // FFMS2 counts a picture's fields less one: 1 for two fields, 2 for three (at least two are shown).
    auto fieldsOf = [index](int i) {
        const FFMS_FrameInfo* info = FFMS_GetFrameInfo(index, i);
        // RepeatPict 0 gives two fields, a missing frame info also two, and any count is clamped
        // to 2..6.
        return std::clamp(info ? info->RepeatPict + 1 : 2, 2, 6);
    };
    bool repeats = false;
    // The scan stops at the first repeated field; a stream with none stays exactly as coded.
    for (int i = 0; i < frames && !repeats; ++i) repeats = fieldsOf(i) > 2;
    if (!repeats) return;
    const bool mpeg = isMpegVideo(options_.path, track);
    if (options_.rffMode == MediaSourceOptions::kRffAuto && !mpeg) return;

    // The coded picture of every field shown; parity alternates from the stream's first field.
    std::vector<int> fieldFrame;
    // Pictures of 3, 2, 3 and 2 fields give 0,0,0,1,1,2,2,2,3,3: ten fields, woven into five
    // frames.
    for (int i = 0; i < frames; ++i) fieldFrame.insert(fieldFrame.end(), size_t(fieldsOf(i)), i);
    const int woven = int((fieldFrame.size() + 1) / 2);

    // The rate of frames of two fields: MPEG-1/2 states its field rate (FFMS2's RFF time base);
    // other streams are measured between their first and last picture.
    double fps = 0.0;
    if (mpeg && props.RFFNumerator > 0 && props.RFFDenominator > 0) {
        // Half the stated field rate is the rate of two-field frames.
        fps = 0.5 * props.RFFNumerator / props.RFFDenominator;
    } else {
        const FFMS_TrackTimeBase* base = FFMS_GetTimeBase(index);
        // The last picture's fields lie after its time stamp, so they are left out of the count
        // that spans first to last PTS; 500 fields per millisecond-span is frames of two fields
        // per second.
        const int64_t fieldsBetween = int64_t(fieldFrame.size()) - fieldsOf(frames - 1);
        const double spanMs = double(FFMS_GetFrameInfo(index, frames - 1)->PTS - FFMS_GetFrameInfo(index, 0)->PTS) *
                              double(base->Num) / double(base->Den);
        if (fieldsBetween > 0 && spanMs > 0) fps = 500.0 * double(fieldsBetween) / spanMs;
    }
    const bool film = options_.rffMode == 2;
    if (fps > 0) {
        const Rate rate = standardRate(fps, woven);
        // Force film: the coded pictures of 3:2 film, 2.5 fields each.
        if (rate.num > 0) setFrameRate(vi_, film ? rate.num * 4 : rate.num, film ? rate.den * 5 : rate.den);
    }
    // Force film keeps one frame per coded picture, so nothing is woven and num_frames stays as
    // coded.
    if (film) return;
    const bool topFirst = props.TopFieldFirst != 0;
    for (size_t k = 0; k < fieldFrame.size(); k += 2) {
        const int first = fieldFrame[k];
        // An odd total leaves a last frame whose two fields come from the same picture.
        const int second = k + 1 < fieldFrame.size() ? fieldFrame[k + 1] : first;
        topSource_.push_back(topFirst ? first : second);
        bottomSource_.push_back(topFirst ? second : first);
    }
    vi_.num_frames = int(topSource_.size());
    // Woven from a known sequence of fields, the clip has a known field order.
    vi_.image_type = props.TopFieldFirst ? IT_TFF : IT_BFF;
}

const FFMS_Frame* MediaSourceClip::decode(int n)
{
    ffms::ErrorInfo err;
    if (options_.fpsNum > 0)
        n = reader_->frameAtTime(firstTime_ + double(int64_t(n) * options_.fpsDen) / options_.fpsNum);
    const FFMS_Frame* f = reader_->get(n, err.get());
    if (!f) failWith("can't decode frame " + std::to_string(n) + " of", err.message());
    return f;
}

// Copies every row of the picture, or only the rows of one field.
void MediaSourceClip::copyPicture(Frame& out, const FFMS_Frame& f, Rows rows) const
{
    const bool bottomUp = isRGB(vi_);
    for (int i = 0; i < out.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        const int height = out.height(p), rowBytes = out.rowSize(p);
        if (rows == Rows::All) {
            copyRows(out.write(p), out.pitch(p), f.Data[i], f.Linesize[i], rowBytes, height, bottomUp);
            continue;
        }
        // Picture rows 0, 2, 4 ... or 1, 3, 5 ... (in YV12 chroma too: one chroma row per field row pair).
        for (int row = rows == Rows::Top ? 0 : 1; row < height; row += 2) {
            int memoryRow = bottomUp ? height - 1 - row : row;
            std::memcpy(out.write(p) + size_t(memoryRow) * out.pitch(p), f.Data[i] + ptrdiff_t(row) * f.Linesize[i],
                        size_t(rowBytes));
        }
    }
}

// Requests go through ReadAhead, which calls produce for frames it does not already hold.
FramePtr MediaSourceClip::frame(int n) { return ahead_->get(n); }

FramePtr MediaSourceClip::produce(int n)
{
    // The pooled frame is taken before the lock; only decoding and copying are serialised.
    FramePtr out = pool_->get();
    std::lock_guard lock(mutex_);
    if (topSource_.empty()) {
        copyPicture(*out, *decode(n), Rows::All);
        return out;
    }
    // The earlier picture first, so that the decoder only ever steps forward.
    const int top = topSource_[size_t(n)], bottom = bottomSource_[size_t(n)];
    // For frame (top 0, bottom 1), picture 0 fills every row and picture 1 then overwrites the
    // bottom-field rows.
    copyPicture(*out, *decode(std::min(top, bottom)), Rows::All);
    if (top < bottom) copyPicture(*out, *decode(bottom), Rows::Bottom);
    if (bottom < top) copyPicture(*out, *decode(top), Rows::Top);
    return out;
}

void MediaSourceClip::audio(void* buffer, int64_t start, int64_t count)
{
    // Without an audio source the base Clip supplies the audio.
    if (!audio_) {
        Clip::audio(buffer, start, count);
        return;
    }
    std::lock_guard lock(mutex_);
    ffms::ErrorInfo err;
    // Audio shares the video's mutex, as both go through FFMS2.
    if (FFMS_GetAudio(audio_.get(), buffer, start, count, err.get()) != 0)
        failWith("can't decode audio at sample " + std::to_string(start) + " of", err.message());
}

} // namespace asif
