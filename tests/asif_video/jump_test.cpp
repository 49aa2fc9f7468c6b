#include "video_helpers.h"

#include "filters/source/accurate_reader.h"
#include "filters/source/index_cache.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

extern "C" {
#include <libavutil/pixfmt.h>
}

using namespace asif;
using namespace video_test;

namespace {

constexpr int kWidth = 96, kHeight = 64;
const std::string kPicture = "-f lavfi -i testsrc2=size=96x64:rate=30000/1001 -frames:v 75 -pix_fmt yuv420p ";

// An FFMS2 source with the output FFVideoSource asks for, and the reader over it.
struct OpenReader {
    explicit OpenReader(const std::string& path)
    {
        ffms::IndexRequest request;
        request.function = "test";
        request.source = path;
        request.useCache = false;
        index = ffms::openIndex(request);
        ffms::ErrorInfo err;
        track = FFMS_GetFirstIndexedTrackOfType(index.get(), FFMS_TYPE_VIDEO, err.get());
        video.reset(FFMS_CreateVideoSource(path.c_str(), track, index.get(), 1, 1, err.get()));
        const int formats[] = {AV_PIX_FMT_YUV420P, -1};
        if (!video || FFMS_SetOutputFormatV2(video.get(), formats, kWidth, kHeight, FFMS_RESIZER_BICUBIC, err.get()))
            return;
        reader = std::make_unique<AccurateFrameReader>(
            video.get(), true, AccurateFrameReader::Output{path, track, AV_PIX_FMT_YUV420P, kWidth, kHeight});
    }
    ffms::IndexPtr index;
    ffms::VideoSourcePtr video;
    int track = -1;
    std::unique_ptr<AccurateFrameReader> reader;
};

Bytes planarBytes(const FFMS_Frame& f)
{
    Bytes out;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? kWidth / 2 : kWidth, h = p ? kHeight / 2 : kHeight;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = f.Data[p] + ptrdiff_t(y) * f.Linesize[p];
            out.insert(out.end(), row, row + w);
        }
    }
    return out;
}

} // namespace

// Jumps both ways across GOPs, with short runs forward after them, give the frames of linear
// decoding; streams whose stamps can be trusted and whose GOPs are long take the jump decoder,
// the others decline it and read through FFMS2.
TEST(FrameAccuracy, FarJumpsGiveTheFramesOfLinearDecoding)
{
    struct Case {
        const char* file;
        const char* args;
        bool decodesJumps;
    };
    const Case cases[] = {
        {"jump_open_gop.ts", "-c:v mpeg2video -flags +ilme+ildct -top 1 -g 15 -bf 2 -q:v 5 -f mpegts", true},
        {"jump_closed_gop.ts", "-c:v mpeg2video -flags +cgop -sc_threshold 1000000000 -g 12 -bf 2 -q:v 5 -f mpegts",
         true},
        {"jump_h264.mkv", "-c:v libx264 -preset veryfast -bf 3 -g 20 -keyint_min 20 -sc_threshold 0", true},
        {"jump_all_key.mkv", "-c:v ffv1 -g 1", false},        // every frame a key frame: nothing to skip
        // Program streams, where many packets (key frames' too) carry no presentation stamp.
        {"jump_program_stream.mpg", "-c:v mpeg2video -g 12 -bf 2 -q:v 5 -f vob", true},
        {"jump_program_stream_15.vob", "-c:v mpeg2video -g 15 -bf 2 -q:v 5 -f vob", true},
        {"jump_program_stream_closed.vob",
         "-c:v mpeg2video -flags +cgop -sc_threshold 1000000000 -g 12 -bf 2 -q:v 5 -f vob", true},
        {"jump_system_stream.mpg", "-c:v mpeg2video -g 12 -bf 2 -q:v 5 -f mpeg", true},
        {"jump_elementary.m2v", "-c:v mpeg2video -g 15 -bf 2 -q:v 5", false}, // no time stamps in the stream
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testing_support::ffmpegFixture(c.file, kPicture + c.args);
        const std::vector<Bytes> expected = ffmpegFrames(path, "yuv420p", size_t(kWidth) * kHeight * 3 / 2);
        OpenReader open(path);
        ASSERT_TRUE(open.reader);
        ASSERT_EQ(FFMS_GetNumFrames(FFMS_GetTrackFromVideo(open.video.get())), int(expected.size()));

        const int frames = int(expected.size());
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pick(0, frames - 1), run(0, 3);
        std::vector<int> targets{frames - 1, 0, frames / 2, 1};
        for (int i = 0; i < 40; ++i) {
            int n = pick(random);
            for (int step = run(random); step >= 0 && n < frames; --step) targets.push_back(n++);
        }
        ffms::ErrorInfo err;
        for (int n : targets) {
            const FFMS_Frame* f = open.reader->get(n, err.get());
            ASSERT_TRUE(f) << "frame " << n << ": " << err.message();
            ASSERT_EQ(planarBytes(*f), expected[size_t(n)]) << "frame " << n;
        }
        EXPECT_EQ(open.reader->decodesJumps(), c.decodesJumps);
    }
}
