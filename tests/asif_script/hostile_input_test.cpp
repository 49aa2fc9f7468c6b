// Hostile scripts and files: deep nesting, long filter chains, files that are
// not scripts, and bytes that are not text must end in a clear error, never a
// crash or a read that runs away.
#include "core/environment.h"
#include "core/error.h"
#include "filters/edit/edit.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace asif;
using script_test::errorOf;
using script_test::previewLine;

namespace {

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    // Reserving the final size up front avoids regrowing the buffer on texts of tens of thousands
    // of pieces. A count of zero gives an empty text.
    text.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string numbered(const std::string& before, const std::string& after, int times)
{
    std::string text;
    // For example, numbered("function F", "() {\n", 2) gives "function F0() {\nfunction F1() {\n".
    // Unique numbers let nested definitions have distinct names.
    for (int i = 0; i < times; ++i) text += before + std::to_string(i) + after;
    return text;
}

struct DepthCase {
    const char* title;
    std::string script;
    const char* message; // part of the error
};

TEST(HostileScripts, DeepNestingEndsInAScriptError)
{
    const std::string clip = "BlankClip(length=4, width=32, height=16, pixel_type=\"YV12\")\n";
    // Each case expects a substring of the error. The recursive chain adds 3 filters per level, so
    // 390 levels add 1170 filters after the source and pass 1000. The recursive expression nests
    // 190 unary minuses per call with no end case.
    const DepthCase cases[] = {
        {"17,500 nested try blocks", repeat("try {\n", 17500) + "x = 1\n" + repeat("} catch (e) { }\n", 17500),
         "blocks nested too deeply"},
        {"10,000 nested function definitions", numbered("function F", "() {\n", 10000) + repeat("}\n", 10000),
         "blocks nested too deeply"},
        {"try blocks inside one function body",
         "function G() {\n" + repeat("try {\n", 300) + "x = 1\n" + repeat("} catch (e) { }\n", 300) + "}\n",
         "blocks nested too deeply"},
        {"40,000 Trim(0,0) lines", clip + repeat("Trim(0,0)\n", 40000), "more than 1000 filters"},
        {"50,000 AssumeTFF() lines", clip + repeat("AssumeTFF()\n", 50000), "more than 1000 filters"},
        {"a method chain of 5,000 calls",
         "x = BlankClip(length=4, width=32, height=16, pixel_type=\"YV12\")" + repeat(".Trim(0,0)", 5000),
         "expression too long"},
        {"deep expressions in recursive calls",
         "function R(int n) {\n  return " + repeat("-", 190) + "R(n + 1)\n}\nR(0)\n", "nested too deeply"},
        {"a filter chain built by recursion",
         "function C(clip c, int n) {\n  return n == 0 ? c : C(c.Trim(0,0).AssumeTFF().Trim(0,0), n - 1)\n}\n" +
             clip + "C(last, 390)\n",
         "more than 1000 filters"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.title);
        Environment env;
        // On a thread of its own, as the collector's workers build chains.
        std::string error;
        // join waits for the thread, so error is set before it is read below.
        std::thread([&] { error = errorOf(env, c.script); }).join();
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 300);
        // Every depth error must also carry a location.
        EXPECT_NE(error.find("line "), std::string::npos) << "no location: " << error.substr(0, 300);
        // The environment is still usable afterwards.
        EXPECT_EQ(env.eval("1 + 1", "Eval").asInt(), 2);
    }
}

TEST(HostileScripts, ChainLimitNamesTheLineThatCrossesIt)
{
    Environment env;
    const std::string error =
        errorOf(env, "BlankClip(length=4, width=32, height=16, pixel_type=\"YV12\")\n" + repeat("Trim(0,0)\n", 1200));
    // The source is filter 1; line 1001 adds filter 1001.
    EXPECT_EQ(previewLine(error), 1001) << error;
    EXPECT_NE(error.find("\"Trim\""), std::string::npos) << error;
}

TEST(HostileScripts, FramesComeThroughTheDeepestAllowedChainOnAWorkerThread)
{
    // Frames, parity and audio recurse through every filter of a chain; the
    // limit must leave room on the stack of a worker thread, sanitizers on.
    Environment env;
    ClipPtr source = testing_support::numberedClip(400);
    // The source counts as depth 1, so the 999 filters below bring the chain to exactly
    // maxClipChainDepth.
    source->setChainDepth(1);
    env.setVar("src", Value(source));
    std::string script = "src\n";
    // Indexes 0, 3, ..., 996 give 333 Trim(1,0). The last field-order filter (index 997) is
    // AssumeTFF, and that is why parity is expected true.
    for (int i = 0; i < 999; ++i)
        script += i % 3 == 0 ? "Trim(1,0)\n" : i % 3 == 1 ? "AssumeTFF()\n" : "AssumeFPS(24000, 1001)\n";
    ClipPtr clip = env.eval(script, "Eval").asClip();
    EXPECT_EQ(clip->chainDepth(), maxClipChainDepth);
    int luma = -1;
    bool parity = false;
    std::thread worker([&] {
        // Both reads recurse through all 999 filters on a thread that is not the main one.
        luma = clip->getFrame(0)->read(PLANAR_Y)[0];
        parity = clip->getParity(0);
    });
    worker.join();
    // Trim(1,0) keeps from frame 1 to the end, so frame 0 of the result is source frame 333. The
    // expected luma is its number taken mod 256, which is 77.
    EXPECT_EQ(luma, 333 % 256); // each of the 333 Trim(1,0) dropped a frame
    EXPECT_TRUE(parity);
    // One more filter crosses the limit.
    EXPECT_NE(errorOf(env, script + "Trim(1,0)\n").find("more than 1000 filters"), std::string::npos);
}

// A project of 3,000 sections whose presets alternate, as the editor writes it:
// one splice of thousands of trimmed preset clips.
TEST(HostileScripts, SpliceOfThousandsOfSectionsEvaluates)
{
    constexpr int sections = 3000, length = 2;
    Environment env;
    // 3000 sections of 2 frames need a 6000-frame source. It is wrapped in the environment's frame
    // cache.
    env.setVar("veltovideosource", Value(cached(testing_support::numberedClip(sections * length), env.frameCache())));
    std::string script = "function Preset0(clip c) {\nc\nAssumeBFF()\nreturn last\n}\n"
                         "function Preset1(clip c) {\nc\nAssumeTFF()\nreturn last\n}\n"
                         "PresetClip0=Preset0(veltovideosource)\nPresetClip1=Preset1(veltovideosource)\n";
    std::string splice;
    // Section i takes frames 2i to 2i+1 from PresetClip(i mod 2). For example, i = 3 appends
    // "+PresetClip1.Trim(6,7)". Only the first term has no leading "+".
    for (int i = 0; i < sections; ++i)
        splice += (i ? "+" : "") + std::string("PresetClip") + std::to_string(i % 2) + ".Trim(" +
                  std::to_string(i * length) + "," + std::to_string(i * length + length - 1) + ")";
    script += splice + "\n";
    ClipPtr clip = env.eval(script, "Eval").asClip();
    ASSERT_EQ(clip->vi().num_frames, sections * length);
    // The 3000 terms must form one splice, not a chain of nested two-clip splices thousands deep.
    EXPECT_LT(clip->chainDepth(), 10);
    for (int n = 0; n < sections * length; n += 7) {
        ASSERT_EQ(clip->getFrame(n)->read(PLANAR_Y)[0], n % 256) << n;
        // Section n / length is odd for frames taken from the AssumeTFF preset, which reports
        // parity true. The even sections come from the AssumeBFF preset and report false.
        ASSERT_EQ(clip->getParity(n), (n / length) % 2 == 1) << n;
    }
}

TEST(HostileScripts, ThousandsOfFreezeRangesStayShallow)
{
    // The editor writes one FreezeFrame line per freeze range.
    Environment env;
    env.setVar("src", Value(cached(testing_support::numberedClip(6000), env.frameCache())));
    std::string script = "src\n";
    for (int k = 0; k < 3000; ++k)
        script += "FreezeFrame(" + std::to_string(2 * k) + "," + std::to_string(2 * k) + "," + std::to_string(2 * k + 1) + ")\n";
    // Later ranges see the frames the earlier ones made.
    script += "FreezeFrame(100,109,120)\nFreezeFrame(120,120,130)\nFreezeFrame(105,105,100)\n";
    ClipPtr clip = env.eval(script, "Eval").asClip();
    // 3003 FreezeFrame lines must be merged into a shallow clip rather than stacked 3003 deep.
    EXPECT_LT(clip->chainDepth(), 10);
    auto shown = [&](int n) { return clip->getFrame(n)->read(PLANAR_Y)[0]; };
    EXPECT_EQ(shown(2), 3);
    EXPECT_EQ(shown(3), 3);
    EXPECT_EQ(shown(5998), 5999 % 256);
    EXPECT_EQ(shown(105), 121); // 105 -> 100 -> 120 -> 121 (frame 120 shows 121)
    EXPECT_EQ(shown(120), 131); // 120 -> 130 -> 131
    // 103 lies in 100..109, which shows frame 120. Before the later lines, 120 shows 121, and the
    // FreezeFrame of 120 comes after and so does not change 103.
    EXPECT_EQ(shown(103), 121);
    EXPECT_EQ(shown(125), 125);
}

// Audio of 16-bit mono samples: part k, sample i has the value 1000 k + i + 1.
class NumberedAudioClip : public Clip {
public:
    // Frames and samples set the video length and the audio length. part_ selects the value range
    // of the samples.
    NumberedAudioClip(int part, int frames, int samples) : Clip(videoWithAudio(frames, samples)), part_(part) {}

protected:
    // Video frames are blank frames of the clip's size, because only the audio is checked.
    FramePtr frame(int) override { return newFrame(vi_.width, vi_.height, vi_.pixel_type); }
    void audio(void* buffer, int64_t start, int64_t count) override
    {
        auto* out = static_cast<int16_t*>(buffer);
        // start + i is the absolute sample index, so sample 0 of part 2 is 2001. No real sample is
        // 0, which lets 0 stand for padded silence.
        for (int64_t i = 0; i < count; ++i) out[i] = int16_t(1000 * part_ + start + i + 1);
    }

private:
    static VideoInfo videoWithAudio(int frames, int samples)
    {
        // A 16x8 YV12 clip at 3 fps with 10 Hz mono audio. Each frame spans 10/3 samples, so frame
        // and sample boundaries rarely line up.
        VideoInfo vi = testing_support::videoInfo(16, 8, CS_YV12, frames, 3, 1);
        vi.audio_samples_per_second = 10;
        vi.sample_type = SAMPLE_INT16;
        vi.nchannels = 1;
        vi.num_audio_samples = samples;
        return vi;
    }
    int part_;
};

std::vector<int> partSamples(int part, int count)
{
    std::vector<int> s;
    // Gives the first count samples of a part. For example, partSamples(2, 3) is 2001, 2002, 2003.
    for (int i = 0; i < count; ++i) s.push_back(1000 * part + i + 1);
    return s;
}

TEST(HostileScripts, NestedSplicesKeepTheirAudioWhenJoinedIntoOne)
{
    // 2 frames at 3 fps span 6 samples at 10 Hz, 4 frames span 13: an aligned
    // splice of a splice pads or cuts at the inner splice's own boundary.
    struct Case {
        const char* script;
        std::vector<std::vector<int>> pieces; // concatenated; {0} is one silent sample
    };
    // Each clip has 10 samples but 2 frames cover 6. With (a ++ b) ++ c the inner splice has 12
    // samples while its 4 frames span 13, so one silent sample is padded there. With + each clip
    // keeps all 10 of its samples.
    const Case cases[] = {
        {"(a ++ b) ++ c", {partSamples(1, 6), partSamples(2, 6), {0}, partSamples(3, 6)}},
        {"a ++ (b ++ c)", {partSamples(1, 6), partSamples(2, 6), partSamples(3, 6), {0}}},
        {"a ++ b ++ c", {partSamples(1, 6), partSamples(2, 6), {0}, partSamples(3, 6)}},
        {"(a + b) + c", {partSamples(1, 10), partSamples(2, 10), partSamples(3, 10)}},
        {"a + (b ++ c)", {partSamples(1, 10), partSamples(2, 6), partSamples(3, 6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Environment env;
        // Variables a, b and c are parts 1 to 3, each with 2 frames and 10 samples.
        for (int k = 1; k <= 3; ++k)
            env.setVar(std::string(1, char('a' + k - 1)), Value(ClipPtr(std::make_shared<NumberedAudioClip>(k, 2, 10))));
        ClipPtr clip = env.eval(c.script, "Eval").asClip();
        std::vector<int> expected;
        for (const auto& piece : c.pieces) expected.insert(expected.end(), piece.begin(), piece.end());
        ASSERT_EQ(clip->vi().num_audio_samples, int64_t(expected.size()));
        // Two extra slots read past the end, and the first of them must be silent.
        std::vector<int16_t> samples(expected.size() + 2);
        clip->getAudio(samples.data(), 0, int64_t(samples.size()));
        std::vector<int> got(samples.begin(), samples.begin() + ptrdiff_t(expected.size()));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(samples[expected.size()], 0); // silence after the end
        // A window that starts inside a part.
        int16_t window[5];
        // The window covers samples 5 to 9. In the aligned cases it starts on the last sample of
        // part 1 and runs into part 2.
        clip->getAudio(window, 5, 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(window[i], expected[size_t(5 + i)]) << i;
    }
}

// Huge widths and precisions would make printf build the text for minutes.
TEST(HostileScripts, FormatWidthAndPrecisionAreBounded)
{
    const struct {
        const char* format;
        // An empty message marks a format that must be accepted, with length being the size of the
        // text it produces.
        const char* message; // empty: accepted, with the length of the text
        size_t length;
    } cases[] = {
        {"%.2147483647f", "String: the precision in the format \"%.2147483647f\" is larger than 65536", 0},
        {"%99999999999999999999d", "String: the width in the format", 0},
        {"%1.65537e", "String: the precision in the format", 0},
        {"%.1000f", "", 1002},
        {"%65536d", "", 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Environment env;
        const std::string script = std::string("String(1.5, \"") + c.format + "\")";
        if (*c.message) {
            EXPECT_EQ(errorOf(env, script).rfind(c.message, 0), 0u) << errorOf(env, script);
        } else {
            EXPECT_EQ(env.eval(script, "Eval").asString().size(), c.length);
        }
    }
}

// "c + c + ..." is one splice of all its clips (the same result as splicing
// two at a time, without copying the parts again for every term).
TEST(HostileScripts, ALongSpliceExpressionIsOneSplice)
{
    constexpr int terms = 100000;
    for (const char* op : {" + ", " ++ "}) {
        SCOPED_TRACE(op);
        Environment env;
        int calls = 0;
        const bool aligned = std::string(op) == " ++ ";
        // The plugin function is registered under the name the operator calls. calls counts how
        // many times the run is spliced. The clips after the first arrive as one array in the
        // second argument.
        env.addPluginFunction(aligned ? "AlignedSplice" : "UnalignedSplice", "cc+", [&](const Args& a, Environment&) {
            ++calls;
            std::vector<ClipPtr> parts{a.clip(0)};
            for (const Value& v : a[1].asArray()) parts.push_back(v.asClip());
            return Value(splice(parts, aligned));
        });
        env.setVar("c", Value(testing_support::numberedClip(2)));
        std::string script = "c";
        for (int i = 1; i < terms; ++i) script += std::string(op) + "c";
        // A different operator or a non-clip operand ends the run.
        script += std::string(op == std::string(" + ") ? " ++ " : " + ") + "c.Trim(1, 1)";
        ClipPtr clip = env.eval(script, "Eval").asClip();
        // 100000 clips of 2 frames, plus the 1 frame kept by Trim(1, 1).
        EXPECT_EQ(clip->vi().num_frames, 2 * terms + 1);
        EXPECT_EQ(calls, 1);
        // Frame 2*terms-1 is the last frame of the last c, and frame 2*terms is the trimmed frame.
        // Both are frame 1 of c.
        EXPECT_EQ(clip->getFrame(2 * terms - 1)->read(PLANAR_Y)[0], 1);
        EXPECT_EQ(clip->getFrame(2 * terms)->read(PLANAR_Y)[0], 1);
    }
}

// A function of 100,000 parameters is defined and called by name.
TEST(HostileScripts, AFunctionOfManyParametersBindsItsArguments)
{
    constexpr int count = 100000;
    std::string params, args;
    for (int i = 0; i < count; ++i) {
        params += std::string(i ? ", " : "") + "int \"p" + std::to_string(i) + "\"";
        // Arguments are given in reverse order and with a capital P, so binding must match names
        // regardless of letter case and position.
        args += std::string(i ? ", " : "") + "P" + std::to_string(count - 1 - i) + "=" + std::to_string(count - 1 - i);
    }
    Environment env;
    const Value v = env.eval("function F(" + params + ") {\nreturn p0 + p99999 + p4321\n}\nF(" + args + ")", "Eval");
    EXPECT_EQ(v.asInt(), 0 + 99999 + 4321);
    // Because a and A are the same name regardless of case, the definition is refused.
    EXPECT_NE(errorOf(env, "function G(int a, int b, int A) {\nreturn a\n}").find("parameter \"A\" is given twice"),
              std::string::npos);
}

struct ByteCase {
    const char* title;
    std::string script;
    std::string message; // the whole engine text
};

TEST(HostileScripts, BytesThatAreNotScriptTextAreNamedWithTheirPlace)
{
    // Columns count from 1 at the byte where the fault starts. "y = 2 " puts the NUL at column 7.
    const ByteCase cases[] = {
        {"a NUL byte", std::string("x = 1\ny = 2 ") + '\0' + " 3",
         "Script error: unexpected NUL byte (0x00)\n(Eval, line 2, column 7)"},
        {"invalid UTF-8", "x = 1\n  \xFF\xFE",
         "Script error: invalid UTF-8: unexpected byte 0xFF\n(Eval, line 2, column 3)"},
        {"a stray continuation byte", "\x80", "Script error: invalid UTF-8: unexpected byte 0x80\n(Eval, line 1, column 1)"},
        {"a control character", "x = \x01", "Script error: unexpected control character 0x01\n(Eval, line 1, column 5)"},
        {"a character outside ASCII", "x = 1 \xC3\xA9", "Script error: unexpected character '\xC3\xA9'\n(Eval, line 1, column 7)"},
        {"an overlong encoding", "\xC0\xAF", "Script error: invalid UTF-8: unexpected byte 0xC0\n(Eval, line 1, column 1)"},
        {"a printable symbol", "x = 1 @", "Script error: unexpected character '@'\n(Eval, line 1, column 7)"},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.title);
        Environment env;
        EXPECT_EQ(errorOf(env, c.script), c.message);
    }
    // Inside strings and comments any bytes are kept as written.
    Environment env;
    // The comment and the string literal hold bytes that are refused elsewhere in the script. The
    // string's byte comes back unchanged.
    EXPECT_EQ(env.eval("# \xFF\x01\nx = \"\xFF\"\nx", "Eval").asString(), "\xFF");
}

TEST(HostileScripts, EchoedInputIsCutToAReadableLength)
{
    const std::string longName(100000, 'a');
    const std::string cases[] = {
        "x = " + longName,
        longName + "(1)",
        "String(1.5, \"%" + std::string(5000, 'q') + "\")",
        "String(1.5, \"%" + std::string(5000, '\x01') + "\")",
    };
    for (const std::string& script : cases) {
        Environment env;
        const std::string error = errorOf(env, script);
        // Each error echoes part of a 5000- or 100000-byte input. It must stay under 250 bytes and
        // show the cut with ...".
        EXPECT_LT(error.size(), 250u) << error.substr(0, 300);
        EXPECT_NE(error.find("...\""), std::string::npos) << error.substr(0, 300);
        // Control bytes from the input must not appear raw in the echoed text.
        EXPECT_EQ(error.find('\x01'), std::string::npos);
    }
    // A doubling string stops with a message instead of taking all memory.
    Environment env;
    // Forty doublings of "ab" would reach 2 * 2^40 bytes. The string limit stops it long before
    // that.
    EXPECT_NE(errorOf(env, "function D(string s, int n) {\n  return n == 0 ? s : D(s + s, n - 1)\n}\nD(\"ab\", 40)")
                  .find("longer than 64 MiB"),
              std::string::npos);
}

TEST(HostileScripts, MemoryExhaustionIsAMessageWithItsPlace)
{
    Environment env;
    // A plugin that throws std::bad_alloc stands for any allocation that fails during a call.
    env.addPluginFunction("Exhaust", "", [](const Args&, Environment&) -> Value { throw std::bad_alloc(); });
    const std::string error = errorOf(env, "x = 1\nExhaust()");
    EXPECT_EQ(error.find("bad_alloc"), std::string::npos) << error;
    EXPECT_EQ(error.rfind("Out of memory", 0), 0u) << error;
    EXPECT_EQ(previewLine(error), 2) << error;
    // Frames beyond any real size are refused before memory is asked for.
    EXPECT_NE(errorOf(env, "BlankClip(width=2000000000, height=2, pixel_type=\"RGB32\")").find("out of range"),
              std::string::npos);
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("asif-hostile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    std::filesystem::path dir_;
};

struct FileCase {
    const char* title;
    std::string script;
    std::string message; // the start of the engine text
};

TEST_F(HostileFiles, OnlyRegularFilesOfReasonableSizeAreRead)
{
    const std::string folder = path("folder.avs");
    std::filesystem::create_directory(folder);
    const std::string fifo = path("pipe.avs");
    // Opening a FIFO for reading blocks until a writer appears. It must therefore be refused by
    // its file type before it is opened.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = path("huge.txt");
    // 64 MiB plus one byte is just over the limit. Extending an empty file leaves it sparse, so no
    // disk space is used.
    std::filesystem::resize_file(write("huge.txt", ""), (std::uintmax_t(64) << 20) + 1); // sparse
    const std::string missing = path("missing.txt");
    const std::string clip = "BlankClip(length=10, width=32, height=16, pixel_type=\"YV12\").";
    const FileCase cases[] = {
        {"Import of /dev/zero", "Import(\"/dev/zero\")", "Import: couldn't open \"/dev/zero\": it is not a regular file"},
        {"Import of /dev/urandom", "Import(\"/dev/urandom\")",
         "Import: couldn't open \"/dev/urandom\": it is not a regular file"},
        {"Import of a folder", "Import(\"" + folder + "\")",
         "Import: couldn't open \"" + folder + "\": it is a folder, not a file"},
        {"Import of a pipe", "Import(\"" + fifo + "\")", "Import: couldn't open \"" + fifo + "\": it is not a regular file"},
        {"Import of a huge file", "Import(\"" + huge + "\")", "Import: couldn't open \"" + huge + "\": larger than 64 MiB"},
        {"Import of a missing file", "Import(\"" + missing + "\")",
         "Import: couldn't open \"" + missing + "\": no such file"},
        {"Decimate ovr=/dev/urandom", clip + "Decimate(ovr=\"/dev/urandom\")",
         "Decimate: can't open ovr file \"/dev/urandom\": it is not a regular file"},
        {"TDecimate ovr=/dev/zero", clip + "TDecimate(ovr=\"/dev/zero\")",
         "TDecimate: can't open ovr file \"/dev/zero\": it is not a regular file"},
        {"Telecide ovr of a folder", clip + "Telecide(ovr=\"" + folder + "\")",
         "Telecide: can't open ovr file \"" + folder + "\": it is a folder, not a file"},
        {"TFM ovr of a huge file", clip + "TFM(ovr=\"" + huge + "\")",
         "TFM: can't open ovr file \"" + huge + "\": larger than 64 MiB"},
        {"TFM input from a pipe", clip + "TFM(input=\"" + fifo + "\")",
         "TFM: can't open input file \"" + fifo + "\": it is not a regular file"},
        {"TFM d2v of a folder", clip + "TFM(d2v=\"" + folder + "\")", "TFM: unable to open d2v file \"" + folder + "\""},
        {"FieldHint hints from /dev/zero", clip + "FieldHint(ovr=\"/dev/zero\")",
         "FieldHint: can't open ovr file \"/dev/zero\": it is not a regular file"},
        {"FieldDeinterlace ovr of a missing file", clip + "FieldDeinterlace(ovr=\"" + missing + "\")",
         "FieldDeinterlace: can't open ovr file \"" + missing + "\": no such file"},
        {"MPEG2Source of /dev/zero", "MPEG2Source(\"/dev/zero\")",
         "MPEG2Source: can't open \"/dev/zero\": it is not a regular file"},
        {"FFVideoSource of /dev/urandom", "FFVideoSource(\"/dev/urandom\")",
         "FFVideoSource: can't open \"/dev/urandom\": it is not a regular file"},
        {"WavSource of a pipe", "WavSource(\"" + fifo + "\")", "WavSource: \"" + fifo + "\" is not a regular file"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.title);
        Environment env;
        const std::string error = errorOf(env, c.script);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(previewLine(error), 1) << error;
    }
}

TEST_F(HostileFiles, ALargeScriptImportingItselfStopsBeforeMemoryRunsOut)
{
    const std::string self = path("self.avs");
    // Each nested import adds about 60 MiB of text, so the fifth level (300 MiB) passes the 256
    // MiB bound that the fourth (240 MiB) does not.
    write("self.avs", "# " + std::string(size_t(60) << 20, 'x') + "\nImport(\"" + self + "\")\n");
    Environment env;
    const std::string error = errorOf(env, "Import(\"" + self + "\")");
    EXPECT_NE(error.find("the scripts imported within one another exceed 256 MiB"), std::string::npos)
        << error.substr(0, 300);
    // The bound is released as the imports end.
    const std::string small = write("small.avs", "42");
    // After the failed chain of imports, a small import works again, so the counted size went back
    // down.
    EXPECT_EQ(env.eval("Import(\"" + small + "\")", "Eval").asInt(), 42);
}

TEST_F(HostileFiles, EmptyScriptsImportAsNothing)
{
    // An empty file is a valid script without a value; the caller that needs
    // a clip says so (the binding's "Clip not returned" message).
    Environment env;
    // Blank lines, a comment and a bare function definition all leave the script without a value.
    // The same file is overwritten each round.
    for (const std::string text : {"", "\n\n", "# only a comment\n", "function F() { 1 }\n"}) {
        const std::string file = write("empty.avs", text);
        EXPECT_FALSE(env.eval("Import(\"" + file + "\")", "Eval").defined()) << text;
    }
}

} // namespace
