/*
 * Evaluates scripts written the way other programs write them. Each case wraps a fixture that has
 * both video and audio in a short script, evaluates it in a fresh Environment and checks the
 * resulting clip's size, pixel type, frame count and audio rate. A second test expects two source
 * names to be unknown to the evaluator.
 */
#include "video_helpers.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace asif;
using testing_support::ffmpegFixture;

// The calls exactly as the programs write them into scripts.
TEST(ScriptCalls, ProgramsCallsEvaluate)
{
    // At 30000/1001 and -t 0.5 the file yields the 15 frames checked below. The sine input adds a
    // 48000 Hz audio track.
    const std::string video = ffmpegFixture("script_av.mkv", "-f lavfi -i testsrc2=size=96x64:rate=30000/1001 "
                                                             "-f lavfi -i sine=sample_rate=48000 -t 0.5 "
                                                             "-pix_fmt yuv420p -c:v ffv1 -c:a pcm_s16le");
    // The path is wrapped in double quotes so it becomes a string literal inside the script.
    const std::string quoted = "\"" + video + "\"";
    struct Case {
        std::string script;
        int width, height;
        int32_t pixelType;
        int audioRate;
    };
    // The lower-case case shows that function names match regardless of case. vtrack = −2 yields
    // an audio-only clip of size 0x0. AviSource keeps the audio, so its rate is 48000.
    const Case cases[] = {
        {"FFVideoSource(" + quoted + ")\nConvertToRGB32(interlaced=true)", 96, 64, CS_BGR32, 0},
        {"FFVideoSource(" + quoted + ")\nConvertToYUY2(interlaced=true)", 96, 64, CS_YUY2, 0},
        {"FFVideoSource(" + quoted + ").BicubicResize(48,32,0.333,0.333)", 48, 32, CS_YV12, 0},
        {"FFVideoSource(" + quoted + ").LanczosResize(64,48)", 64, 48, CS_YV12, 0},
        {"ffvideosource(" + quoted + ").spline36resize(80,48).converttorgb32()", 80, 48, CS_BGR32, 0},
        {"FFmpegSource(" + quoted + ", vtrack=-2, atrack=-1)", 0, 0, 0, 48000},
        {"AviSource(" + quoted + ").Spline16Resize(32,16,src_left=8,src_top=4,src_width=-8,src_height=-4)", 32, 16,
         CS_YV12, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh Environment per case keeps anything one script creates from reaching the next.
        Environment env;
        Value result;
        ASSERT_NO_THROW(result = env.eval(c.script, "test"));
        ASSERT_TRUE(result.isClip());
        const VideoInfo& vi = result.asClip()->vi();
        EXPECT_EQ(vi.width, c.width);
        EXPECT_EQ(vi.height, c.height);
        // Frame checks apply only to clips with video. Frame 7 lies in the middle of the 15.
        if (c.width > 0) {
            EXPECT_EQ(vi.pixel_type, c.pixelType);
            EXPECT_EQ(vi.num_frames, 15);
            EXPECT_NE(result.asClip()->getFrame(7), nullptr);
        }
        EXPECT_EQ(vi.audio_samples_per_second, c.audioRate);
    }
}

// Functions without an honest backing are simply unknown to scripts.
TEST(ScriptCalls, UnprovidedSourcesDoNotExist)
{
    Environment env;
    for (const char* script : {"DGSource(\"x.dgi\")", "AVCSource(\"x.dga\")"}) {
        try {
            env.eval(script, "test");
            // Reached only if eval returned instead of throwing.
            ADD_FAILURE() << script << " evaluated";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("there is no function named"), std::string::npos) << e.what();
        }
    }
}
