/*
 * Tests the editing, cropping, splicing, frame-rate, blank-clip and audio functions by calling
 * them by name through an Environment and checking the frames, video info and error messages they
 * return. Small helpers build positional or named Argument lists, read each output frame's number
 * from the first byte of plane 0, and turn a thrown AsifError into its message. The StackVertical
 * test wraps its parts in CountingClip to count frame() requests.
 */
#include "core/environment.h"
#include "core/error.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace asif;
using testing_support::numberedClip;

namespace {

// Takes the arguments by value so that tests can pass a braced list of Arguments straight in.
Value call(Environment& env, const std::string& name, std::vector<Argument> args)
{
    return env.call(name, args);
}

// An empty name makes the argument positional; named() attaches a parameter name instead.
Argument arg(Value v) { return Argument{"", std::move(v)}; }
Argument named(const std::string& n, Value v) { return Argument{n, std::move(v)}; }

// The frame numbers a clip shows (numbered clips carry n in every luma sample).
std::vector<int> frameNumbers(const ClipPtr& c)
{
    std::vector<int> out;
    // For a 3-frame numbered clip this gives {0, 1, 2}; a reordered clip gives its sources'
    // numbers in output order.
    for (int n = 0; n < c->vi().num_frames; ++n) out.push_back(c->getFrame(n)->read(0)[0]);
    return out;
}

// Inclusive at both ends: range(5, 9) is {5, 6, 7, 8, 9}, and a > b gives an empty vector.
std::vector<int> range(int a, int b)
{
    std::vector<int> r;
    for (int i = a; i <= b; ++i) r.push_back(i);
    return r;
}

// Gives "" when f throws nothing, so tests compare against "" to assert that some error happened.
// Only AsifError is caught; any other exception escapes and fails the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AsifError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Trim, FramesKept)
{
    Environment env;
    ClipPtr c = numberedClip(20);
    // extra holds the arguments after the clip; frames holds the frame numbers the result should
    // show.
    struct Case {
        std::vector<Argument> extra;
        std::vector<int> frames;
    } cases[] = {
        {{arg(5), arg(9)}, range(5, 9)},
        {{arg(0), arg(0)}, range(0, 19)},               // 0 = to the end
        {{arg(3), arg(-4)}, range(3, 6)},               // negative = a count
        {{arg(0), arg(-1)}, {0}},
        {{arg(15), arg(99)}, range(15, 19)},            // clamped at the end
        {{arg(-5), arg(2)}, range(0, 2)},               // first clamped to 0
        {{arg(30), arg(0)}, {19}},                      // at least one frame
        {{arg(12), arg(4)}, {12}},                      // last before first
        {{arg(4), named("end", Value(6))}, range(4, 6)},
        {{arg(18), named("end", Value(40))}, range(18, 19)},
        {{arg(2), named("length", Value(3))}, range(2, 4)},
    };
    for (auto& tc : cases) {
        // The clip always goes first as a positional argument, followed by the case's own
        // arguments.
        std::vector<Argument> args{arg(Value(c))};
        args.insert(args.end(), tc.extra.begin(), tc.extra.end());
        // Streams the case's first extra argument so that a failure names its case.
        EXPECT_EQ(frameNumbers(call(env, "Trim", args).asClip()), tc.frames) << tc.extra[0].value.asInt();
    }
    // A named end before start is an error, whereas a positional last before first (the {12, 4}
    // case) yields a single frame.
    EXPECT_EQ(errorOf([&] { call(env, "Trim", {arg(Value(c)), arg(5), named("end", Value(4))}); }), "Trim: End must be >= Start");
    EXPECT_EQ(errorOf([&] { call(env, "Trim", {arg(Value(c)), arg(5), named("length", Value(-1))}); }), "Trim: Length must be >= 0");
    // A length-0 BlankClip has no frames and serves as the clip without video.
    ClipPtr audioOnly = call(env, "BlankClip", {named("length", Value(0))}).asClip();
    EXPECT_EQ(errorOf([&] { call(env, "Trim", {arg(Value(audioOnly)), arg(0), arg(1)}); }), "Trim: Cannot trim if there is no video.");
}

TEST(Editing, GeneratedScriptShapes)
{
    Environment env;
    ClipPtr c = numberedClip(10);
    // PresetClip0.Trim(0,1).deleteframe(1) + PresetClip1.Trim(1,9): a one-frame first section.
    ClipPtr first = call(env, "DeleteFrame", {arg(call(env, "Trim", {arg(Value(c)), arg(0), arg(1)})), arg(1)}).asClip();
    ClipPtr rest = call(env, "Trim", {arg(Value(c)), arg(1), arg(9)}).asClip();
    // UnalignedSplice joins the single frame {0} to frames 1 through 9, giving 0 through 9.
    EXPECT_EQ(frameNumbers(call(env, "UnalignedSplice", {arg(Value(first)), arg(Value(rest))}).asClip()), range(0, 9));

    // Frames 2 through 4 are replaced by source frame 8; the other frames stay where they are.
    EXPECT_EQ(frameNumbers(call(env, "FreezeFrame", {arg(Value(c)), arg(2), arg(4), arg(8)}).asClip()),
              (std::vector<int>{0, 1, 8, 8, 8, 5, 6, 7, 8, 9}));
    // Source frame 50 lies past the end of the 10-frame clip, and frame 9 is what appears.
    EXPECT_EQ(frameNumbers(call(env, "FreezeFrame", {arg(Value(c)), arg(0), arg(0), arg(50)}).asClip())[0], 9);
    // The duplicate 3 removes only one frame, so frames 0 and 3 go and 8 of 10 remain.
    EXPECT_EQ(frameNumbers(call(env, "DeleteFrame", {arg(Value(c)), arg(3), arg(0), arg(3)}).asClip()),
              (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9}));
    // Frame 10 is one past the last frame; the test only requires some error.
    EXPECT_NE(errorOf([&] { call(env, "DeleteFrame", {arg(Value(c)), arg(10)}); }), "");
    // Out-of-range requests answer for the nearest frame.
    EXPECT_EQ(c->getFrame(-3)->read(0)[0], 0);
    EXPECT_EQ(c->getFrame(99)->read(0)[0], 9);
}

TEST(Splice, ChecksAndParity)
{
    Environment env;
    ClipPtr a = numberedClip(4), b = numberedClip(3);
    ClipPtr tff = call(env, "AssumeTFF", {arg(Value(a))}).asClip();
    ClipPtr bff = call(env, "AssumeBFF", {arg(Value(b))}).asClip();
    // 4 + 3 + 4 frames: output 0 to 3 come from tff, 4 to 6 from bff, and 7 to 10 from tff again,
    // so parity follows the part each frame comes from.
    ClipPtr s = call(env, "AlignedSplice", {arg(Value(tff)), arg(Value(bff)), arg(Value(tff))}).asClip();
    EXPECT_EQ(s->vi().num_frames, 11);
    EXPECT_EQ(frameNumbers(s), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 0, 1, 2, 3}));
    EXPECT_TRUE(s->getParity(3));
    EXPECT_FALSE(s->getParity(4));
    EXPECT_TRUE(s->getParity(7));
    // Parity passes through Trim and FreezeFrame.
    ClipPtr t = call(env, "Trim", {arg(Value(s)), arg(4), arg(0)}).asClip();
    EXPECT_FALSE(t->getParity(0));
    EXPECT_TRUE(t->getParity(3));
    // Frame 0 now shows spliced frame 5, from the bff part, and carries that frame's parity.
    ClipPtr f = call(env, "FreezeFrame", {arg(Value(s)), arg(0), arg(0), arg(5)}).asClip();
    EXPECT_FALSE(f->getParity(0));

    ClipPtr wide = numberedClip(2, 64, 16);
    ClipPtr rgb = numberedClip(2, 32, 16, CS_BGR32);
    ClipPtr pal = call(env, "AssumeFPS", {arg(Value(a)), arg(25)}).asClip();
    // Every mismatch has its own message, and both splice functions share the "Splice:" prefix.
    EXPECT_EQ(errorOf([&] { call(env, "AlignedSplice", {arg(Value(a)), arg(Value(wide))}); }), "Splice: Frame sizes don't match");
    EXPECT_EQ(errorOf([&] { call(env, "AlignedSplice", {arg(Value(a)), arg(Value(rgb))}); }), "Splice: Video formats don't match");
    EXPECT_EQ(errorOf([&] { call(env, "UnalignedSplice", {arg(Value(a)), arg(Value(pal))}); }), "Splice: Video framerate doesn't match");
}

TEST(Splice, AudioAlignment)
{
    Environment env;
    // 1 fps with 10 Hz audio: 10 samples a frame; DelayAudio(-0.4) cuts the first 4 samples.
    auto blank = [&](int frames) {
        return call(env, "BlankClip", {named("length", Value(frames)), named("width", Value(16)), named("height", Value(16)),
                                       named("fps", Value(1)), named("fps_denominator", Value(1)),
                                       named("audio_rate", Value(10))}).asClip();
    };
    ClipPtr a = call(env, "DelayAudio", {arg(Value(blank(4))), arg(Value(-0.4f))}).asClip();
    // 4 frames make 40 samples, and the delay removes 4, leaving 36.
    EXPECT_EQ(a->vi().num_audio_samples, 36);
    ClipPtr b = blank(2);
    ClipPtr aligned = call(env, "AlignedSplice", {arg(Value(a)), arg(Value(b))}).asClip();
    ClipPtr unaligned = call(env, "UnalignedSplice", {arg(Value(a)), arg(Value(b))}).asClip();
    // The aligned splice pads a's audio out to its 4 frames of video (40 samples) before b's 20;
    // the unaligned splice appends b's 20 straight after the 36.
    EXPECT_EQ(aligned->vi().num_audio_samples, 60);
    EXPECT_EQ(unaligned->vi().num_audio_samples, 36 + 20);
}

TEST(Crop, MarginsAndErrors)
{
    Environment env;
    VideoInfo vi = testing_support::videoInfo(16, 8, CS_YV12, 1);
    // Luma at (x, y) is y * 16 + x, so the first sample of a crop at left l and top t reads t * 16
    // + l; chroma is a flat 128.
    ClipPtr c = testing_support::makeClip(vi, [](int, int plane, int x, int y) { return uint8_t(plane == 0 ? y * 16 + x : 128); });
    // Negative width and height are margins from the right and bottom: width 16 - 2 - 4 = 10,
    // height 8 - 2 - 2 = 4.
    ClipPtr r = call(env, "Crop", {arg(Value(c)), arg(2), arg(2), arg(-4), arg(-2)}).asClip();
    EXPECT_EQ(r->vi().width, 10);
    EXPECT_EQ(r->vi().height, 4);
    EXPECT_EQ(r->getFrame(0)->read(0)[0], 2 * 16 + 2);

    struct Case {
        int l, t, w, h;
        const char* message;
    } cases[] = {
        {-2, 0, 0, 0, "Crop: Top and Left must be more than 0"},
        {0, 0, -16, 0, "Crop: Destination width is 0 or less."},
        {0, 0, 0, -8, "Crop: Destination height is 0 or less."},
        {4, 0, 14, 0, "Crop: you cannot use crop to enlarge or 'shift' a clip"},
        {1, 0, 0, 0, "Crop: YUV images can only be cropped by even numbers (left side)."},
        {0, 0, 7, 0, "Crop: YUV images can only be cropped by even numbers (right side)."},
        {0, 1, 0, 0, "Crop: YV12 images can only be cropped by even numbers (top)."},
        {0, 0, 0, 3, "Crop: YV12 images can only be cropped by even numbers (bottom)."},
    };
    // Each case's message names the first rule it breaks; for example width 7 leaves a right
    // margin of 16 - 7 = 9, which is odd, and height 3 leaves a bottom margin of 8 - 3 = 5.
    for (const auto& tc : cases)
        EXPECT_EQ(errorOf([&] { call(env, "Crop", {arg(Value(c)), arg(tc.l), arg(tc.t), arg(tc.w), arg(tc.h)}); }), tc.message);
}

TEST(Rgb, CropAndStackKeepPictureOrder)
{
    Environment env;
    // Picture row y of an RGB clip holds value base + y; memory is bottom-up.
    auto rgb = [](int base) {
        VideoInfo vi = testing_support::videoInfo(4, 4, CS_BGR32, 1);
        // Memory row 3, the last one stored, is picture row 0 and holds base.
        return testing_support::makeClip(vi, [base](int, int, int, int memRow) { return uint8_t(base + 3 - memRow); });
    };
    auto pictureRow = [](const ClipPtr& c, int y) {
        FramePtr f = c->getFrame(0);
        // Converts picture row y to memory row height - 1 - y, then reads that row's first byte.
        return int(f->read(0)[(c->vi().height - 1 - y) * f->pitch(0)]);
    };
    ClipPtr top = rgb(0), bottom = rgb(100);
    // The stack is 8 rows high; picture row 4 is bottom's first picture row, which holds 100.
    ClipPtr s = call(env, "StackVertical", {arg(Value(top)), arg(Value(bottom))}).asClip();
    EXPECT_EQ(pictureRow(s, 0), 0);
    EXPECT_EQ(pictureRow(s, 4), 100);
    // Crop(S, 0, 0, 0, height(T)) keeps the top clip.
    ClipPtr kept = call(env, "Crop", {arg(Value(s)), arg(0), arg(0), arg(0), arg(4)}).asClip();
    for (int y = 0; y < 4; ++y) EXPECT_EQ(pictureRow(kept, y), y);
    // Top 1 and height 2 select picture rows 1 and 2, not memory rows, so the values read are 1
    // and 2.
    ClipPtr lower = call(env, "Crop", {arg(Value(top)), arg(0), arg(1), arg(0), arg(2)}).asClip();
    EXPECT_EQ(pictureRow(lower, 0), 1);
    EXPECT_EQ(pictureRow(lower, 1), 2);
}

namespace {

// Hands out the same frame every time and counts the requests.
class CountingClip : public Clip {
public:
    // Fetches the inner clip's frame 0 once and copies its video info; that fetch is made on
    // inner, so it is not counted.
    explicit CountingClip(ClipPtr inner) : Clip(inner->vi()), frame_(inner->getFrame(0)) {}
    int asked = 0;

protected:
    // Ignores the frame number and counts every call.
    FramePtr frame(int) override
    {
        ++asked;
        return frame_;
    }

private:
    FramePtr frame_;
};

} // namespace

TEST(StackVertical, CropOfOneWholePartIsThatPartsFrameAndStillAsksEveryPart)
{
    Environment env;
    struct Case {
        int32_t pixelType;
        int top, height; // picture rows of the crop
        int part;        // the part they are, or -1 for rows across parts (copied)
    } cases[] = {
        {CS_YV12, 0, 4, 0}, {CS_YV12, 4, 8, 1}, {CS_YV12, 12, 2, 2}, {CS_YV12, 2, 4, -1}, {CS_YV12, 4, 10, -1},
        {CS_BGR32, 0, 4, 0}, {CS_BGR32, 4, 8, 1}, {CS_BGR32, 12, 2, 2}, {CS_BGR32, 2, 6, -1},
    };
    // The parts are 4, 8 and 2 rows high, so they cover stack rows 0 to 3, 4 to 11 and 12 to 13;
    // the -1 cases cross a boundary between parts.
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.pixelType) + " rows " + std::to_string(tc.top) + "+" + std::to_string(tc.height));
        // Picture row y of the stack holds 10 * y + part in every sample.
        std::vector<std::shared_ptr<CountingClip>> parts;
        // The stack row on which the next part starts.
        int first = 0;
        for (int height : {4, 8, 2}) {
            const int part = int(parts.size()), base = first;
            VideoInfo vi = testing_support::videoInfo(8, height, tc.pixelType, 3);
            const bool rgb = tc.pixelType == CS_BGR32;
            parts.push_back(std::make_shared<CountingClip>(testing_support::makeClip(vi, [=](int, int plane, int, int y) {
                // YV12 chroma planes have half as many rows, and RGB rows run bottom-up. For
                // example, part 1's picture row 0 is stack row 4 and holds 10 * 4 + 1 = 41.
                const int rows = plane == 0 ? height : height / 2;
                const int pictureRow = rgb ? rows - 1 - y : y;
                return uint8_t(plane == 0 || rgb ? 10 * (base + pictureRow) + part : 200 + part);
            })));
            first += height;
        }
        // Converting each part to ClipPtr shares the same object, so the test still sees each
        // part's counter.
        ClipPtr stack = call(env, "StackVertical", {arg(Value(ClipPtr(parts[0]))), arg(Value(ClipPtr(parts[1]))),
                                                    arg(Value(ClipPtr(parts[2])))})
                            .asClip();
        ClipPtr cut = call(env, "Crop", {arg(Value(stack)), arg(0), arg(tc.top), arg(0), arg(tc.height)}).asClip();
        ASSERT_EQ(cut->vi().height, tc.height);
        FramePtr f = cut->getFrame(1);
        // Each part is asked exactly once for the requested frame, even when the crop lies
        // entirely inside a single part.
        for (const auto& p : parts) EXPECT_EQ(p->asked, 1);
        if (tc.part >= 0) {
            // A crop covering exactly one part returns that part's own frame object, compared by
            // pointer. This extra getFrame comes after the counts are checked.
            EXPECT_EQ(f.get(), parts[size_t(tc.part)]->getFrame(0).get());
        }
        for (int y = 0; y < tc.height; ++y) {
            const int memoryRow = tc.pixelType == CS_BGR32 ? tc.height - 1 - y : y;
            // Dividing by 10 removes the part digit and leaves the stack row; for case {4, 8, 1},
            // row 0 holds 41 and 41 / 10 = 4.
            EXPECT_EQ(f->read(0)[memoryRow * f->pitch(0)] / 10, tc.top + y) << "row " << y;
        }
    }
}

TEST(AssumeFPS, Overloads)
{
    Environment env;
    ClipPtr c = numberedClip(2);
    struct Case {
        Value rate;
        uint32_t num, den;
    } cases[] = {{Value(25), 25, 1}, {Value(29.97002997f), 30000, 1001}, {Value("ntsc_film"), 24000, 1001},
                 {Value(float(30000.0 / 1001.0)), 30000, 1001}};
    for (const auto& tc : cases) {
        ClipPtr r = call(env, "AssumeFPS", {arg(Value(c)), arg(tc.rate)}).asClip();
        EXPECT_EQ(r->vi().fps_numerator, tc.num);
        EXPECT_EQ(r->vi().fps_denominator, tc.den);
    }
    // Two integers give the numerator and denominator directly.
    ClipPtr r = call(env, "AssumeFPS", {arg(Value(c)), arg(60000), arg(1001)}).asClip();
    EXPECT_EQ(r->vi().fps_numerator, 60000u);
    EXPECT_EQ(errorOf([&] { call(env, "AssumeFPS", {arg(Value(c)), arg(0)}); }),
              "AssumeFPS: numerator and denominator must be greater than zero");
}

TEST(BlankClip, FormatsColoursAndTemplate)
{
    Environment env;
    ClipPtr yv12 = call(env, "BlankClip", {named("pixel_type", Value("YV12")), named("width", Value(8)),
                                           named("height", Value(4)), named("color", Value(0xFFFFFF))}).asClip();
    // The RGB colour is converted to YUV: white gives luma 235 and neutral chroma 128.
    EXPECT_EQ(yv12->getFrame(0)->read(PLANAR_Y)[0], 235);
    EXPECT_EQ(yv12->getFrame(0)->read(PLANAR_U)[0], 128);
    ClipPtr yuy2 = call(env, "BlankClip", {named("pixel_type", Value("yuy2")), named("color_yuv", Value(0x508090))}).asClip();
    const uint8_t* p = yuy2->getFrame(0)->read(0);
    // For YUY2 the YUV colour is packed as Y, U, Y, V.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0x50, 0x80, 0x50, 0x90}));
    ClipPtr rgb24 = call(env, "BlankClip", {named("pixel_type", Value("RGB24")), named("color", Value(0x102030))}).asClip();
    p = rgb24->getFrame(0)->read(0);
    // RGB24 stores bytes in B, G, R order, so 0x102030 appears as 0x30, 0x20, 0x10.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{0x30, 0x20, 0x10}));
    // The audio script's call, and a template that supplies what is not given.
    ClipPtr audio = call(env, "BlankClip", {named("width", Value(16)), named("height", Value(16)), named("length", Value(300)),
                                            named("fps", Value(30000)), named("fps_denominator", Value(1001))}).asClip();
    EXPECT_EQ(audio->vi().fps_numerator, 30000u);
    // Samples are frames × 44100 × denominator / numerator: 300 × 44100 × 1001 / 30000 = 441441.
    EXPECT_EQ(audio->vi().num_audio_samples, 300LL * 44100 * 1001 / 30000);
    // A positional clip acts as a template for everything not given, here all but the length.
    ClipPtr fromTemplate = call(env, "BlankClip", {arg(Value(audio)), named("length", Value(5))}).asClip();
    EXPECT_EQ(fromTemplate->vi().width, 16);
    EXPECT_EQ(fromTemplate->vi().num_frames, 5);
    EXPECT_EQ(fromTemplate->vi().fps_denominator, 1001u);
}

// Arguments that count only when given: left out, the template's property stays
// (the colour is never taken from it); given, they replace it.
TEST(BlankClip, ArgumentsLeftOutKeepTheTemplates)
{
    Environment env;
    ClipPtr templ = call(env, "BlankClip", {named("pixel_type", Value("YUY2")), named("width", Value(32)),
                                            named("height", Value(16)), named("fps", Value(25)),
                                            named("audio_rate", Value(48000)), named("stereo", Value(true)),
                                            named("sixteen_bit", Value(false)), named("color_yuv", Value(0x508090))})
                        .asClip();
    ClipPtr same = call(env, "BlankClip", {arg(Value(templ))}).asClip();
    EXPECT_EQ(same->vi().pixel_type, CS_YUY2);
    EXPECT_EQ(same->vi().width, 32);
    EXPECT_EQ(same->vi().fps_numerator, 25u);
    EXPECT_EQ(same->vi().audio_samples_per_second, 48000);
    EXPECT_EQ(same->vi().nchannels, 2);
    // sixteen_bit set to false on the template gave float samples, and that choice is kept.
    EXPECT_EQ(same->vi().sample_type, SAMPLE_FLOAT);
    EXPECT_EQ(same->getFrame(0)->read(0)[0], 16); // black, not the template's colour
    ClipPtr changed = call(env, "BlankClip", {arg(Value(templ)), named("stereo", Value(false)), named("sixteen_bit", Value(true)),
                                              named("pixel_type", Value("YV12")), named("color_yuv", Value(0x508090))})
                          .asClip();
    EXPECT_EQ(changed->vi().pixel_type, CS_YV12);
    EXPECT_EQ(changed->vi().nchannels, 1);
    EXPECT_EQ(changed->vi().sample_type, SAMPLE_INT16);
    EXPECT_EQ(changed->getFrame(0)->read(PLANAR_U)[0], 0x80);
    // With a template the error names both fps values; without one, a zero fps gets its own
    // message.
    EXPECT_EQ(errorOf([&] { call(env, "BlankClip", {arg(Value(templ)), named("fps_denominator", Value(0))}); }),
              "BlankClip: fps and fps_denominator must be greater than zero");
    EXPECT_EQ(errorOf([&] { call(env, "BlankClip", {named("fps", Value(0))}); }), "BlankClip: fps must be greater than zero");
}

TEST(Audio, WavSourceAndAudioDub)
{
    Environment env;
    std::string path = ::testing::TempDir() + "/tone.wav";
    {
        // 100 stereo 16-bit samples at 8000 Hz; sample i of the left channel = i.
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4); u32(36 + 400); out.write("WAVE", 4);
        out.write("LIST", 4); u32(3); out.write("abc\0", 4); // odd-sized chunk, padded
        // PCM format, 2 channels, 8000 Hz, 32000 bytes a second (8000 × 4), 4-byte blocks, 16
        // bits.
        out.write("fmt ", 4); u32(16); u16(1); u16(2); u32(8000); u32(32000); u16(4); u16(16);
        out.write("data", 4); u32(400);
        for (int i = 0; i < 100; ++i) { u16(uint16_t(i)); u16(0); }
    }
    // The same file is given twice and the two copies play one after the other, giving 2 × 100
    // samples.
    ClipPtr wav = call(env, "WavSource", {arg(Value(path)), arg(Value(path))}).asClip();
    EXPECT_EQ(wav->vi().num_audio_samples, 200);
    EXPECT_EQ(wav->vi().nchannels, 2);
    int16_t buf[8];
    wav->getAudio(buf, 98, 4);
    // Even indices are the left channel; samples 98 to 101 cross from the end of the first copy to
    // the start of the second.
    EXPECT_EQ((std::vector<int>{buf[0], buf[2], buf[4], buf[6]}), (std::vector<int>{98, 99, 0, 1}));
    // Samples 199 and 200 are requested; the second lies past the end, so its left channel,
    // buf[2], is 0.
    wav->getAudio(buf, 199, 2); // past the end: silence
    EXPECT_EQ(buf[2], 0);

    ClipPtr video = numberedClip(3);
    ClipPtr dubbed = call(env, "AudioDub", {arg(Value(video)), arg(Value(wav))}).asClip();
    // The video comes from the first clip and the audio from the second.
    EXPECT_EQ(dubbed->vi().width, 32);
    EXPECT_EQ(dubbed->vi().audio_samples_per_second, 8000);
    EXPECT_EQ(errorOf([&] { call(env, "AudioDub", {arg(Value(video)), arg(Value(video))}); }),
              "AudioDub: need an audio and a video track");
    EXPECT_NE(errorOf([&] { call(env, "WavSource", {arg(Value(std::string("/nonexistent.wav")))}); }), "");
}
