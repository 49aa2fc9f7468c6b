// The script-level built-ins: values, control, clip properties, Eval, Import.
#include "core/environment.h"
#include "core/error.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace asif;
using script_test::errorOf;

namespace {

std::string messageOf(Environment& env, const std::string& text)
{
    std::string e = errorOf(env, text);
    return e.substr(0, e.find('\n'));
}

TEST(ScriptFunctions, StringConversions)
{
    // Each case pairs a script expression with the exact text its String result must have.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"String(VersionNumber())", "2.600000"},
        {"String(2.6)", "2.600000"},
        {"String(-3)", "-3"},
        {"String(true)", "true"},
        {"String(\"as is\")", "as is"},
        {"String(1.5, \"%.3f\")", "1.500"},
        {"String(7, \"%03d\")", "007"},
        {"String(255, \"%X\")", "FF"},
        {"String(2.9, \"%d\")", "2"},
        {"String(7, \"%.2f\")", "7.00"},
        {"String(3, \"frame %d of 10, 100%%\")", "frame 3 of 10, 100%"},
        {"String(1, \"no conversion 50%%\")", "no conversion 50%"},
        {"String(Eval(\"\"))", ""},
        {"VersionString()", "AviSynth 2.60 (asif)"},
    };
    // One environment serves every case, so variables set by earlier cases stay visible to later
    // ones.
    Environment env;
    for (const Case& c : cases) {
        Value v = env.eval(c.text, "Eval");
        // Each result is checked to be a string before its text is compared, and the script text
        // is streamed as the failure note.
        ASSERT_TRUE(v.isString()) << c.text;
        EXPECT_EQ(v.asString(), c.expected) << c.text;
    }
    // Formats that would read arguments that are not there are refused.
    for (const char* bad : {"String(1, \"%s\")", "String(1.0, \"%f %f\")", "String(1, \"%n\")", "String(1, \"%*d\")",
                            "String(1, \"%\")"}) {
        // rfind with position 0 tests for the prefix. The format must be refused by String itself
        // with a "String: " message, not by some other error. These formats ask for a string, a
        // second value, a write-back, a width from the arguments, or are cut short.
        std::string m = messageOf(env, bad);
        EXPECT_EQ(m.rfind("String: ", 0), 0u) << bad << " gave " << m;
    }
    // The clip goes in as a script variable so that String can be handed a clip operand.
    env.setVar("c", Value(testing_support::numberedClip(1)));
    EXPECT_EQ(messageOf(env, "String(c)"), "String: cannot convert a clip to text");
}

TEST(ScriptFunctions, VersionNumberIsSinglePrecision)
{
    Environment env;
    Value v = env.eval("VersionNumber()", "Eval");
    ASSERT_TRUE(v.isFloat());
    // Exact equality with 2.6f holds only if the value is kept in single precision, because the
    // double 2.6 differs from it in its low bits.
    EXPECT_EQ(v.asFloat(), 2.6f);
    EXPECT_TRUE(env.eval("VersionNumber() >= 2.55", "Eval").asBool());
}

TEST(ScriptFunctions, AssertForms)
{
    Environment env;
    EXPECT_FALSE(env.eval("Assert(true)", "Eval").defined());
    EXPECT_FALSE(env.eval("Assert(1 < 2, \"fine\")", "Eval").defined());
    EXPECT_EQ(errorOf(env, "Assert(false)"), "Assert: assertion failed");
    EXPECT_EQ(errorOf(env, "x = 3\nAssert(x == 4, \"x is \" + String(x))"), "x is 3");
    // A string condition is evaluated where Assert is called, so the x set on the line before is
    // visible and x > 2 holds.
    EXPECT_FALSE(env.eval("x = 3\nAssert(\"x > 2\")", "Eval").defined()); // the caller's scope
    EXPECT_EQ(errorOf(env, "x = 3\nAssert(\"x > 5\")"), "Assert: assertion failed: \"x > 5\"");
    EXPECT_EQ(messageOf(env, "Assert(\"1 + 1\")"), "Assert: the expression must be boolean (true/false)");
    // Raised through env.call as well (the binding's Invoke), still without a suffix.
    try {
        // Arguments with empty names are positional. Assert must throw here; reaching FAIL means
        // it did not.
        env.call("Assert", {{"", Value(false)}, {"", Value("plain")}});
        FAIL();
    } catch (const AssertError& e) {
        // The message is the bare text that was passed, with no "(Eval, line N)" location after
        // it.
        EXPECT_STREQ(e.what(), "plain");
    }
}

TEST(ScriptFunctions, DefaultAndDefined)
{
    Environment env;
    // Eval of an empty text gives an undefined value, which u then holds for the Default and
    // Defined checks.
    env.eval("u = Eval(\"\")", "Eval");
    EXPECT_EQ(env.eval("Default(u, 4)", "Eval").asInt(), 4);
    EXPECT_EQ(env.eval("Default(1, 4)", "Eval").asInt(), 1);
    EXPECT_FALSE(env.eval("Defined(u)", "Eval").asBool());
    // An empty string is still a defined value.
    EXPECT_TRUE(env.eval("Defined(\"\")", "Eval").asBool());
    // Select counts from 0, so index 1 picks the second choice.
    EXPECT_EQ(env.eval("Select(1, \"a\", \"b\", \"c\")", "Eval").asString(), "b");
    // With two choices the valid indexes are 0 and 1, so 3 is out of range.
    EXPECT_EQ(messageOf(env, "Select(3, 1, 2)"), "Select: Index value out of range");
}

TEST(ScriptFunctions, NumberAndTextHelpers)
{
    struct Case {
        const char* text;
        const char* expected; // String() of the result
    } cases[] = {
        {"Int(2.7)", "2"},       {"Int(-2.7)", "-2"},       {"Round(2.5)", "3"},
        {"Round(-2.5)", "-2"},   {"Int(3000000000.0)", "2147483647"}, {"Float(3)", "3.000000"},
        {"Abs(-3)", "3"},        {"Abs(-1.5)", "1.500000"}, {"Min(3, 1, 2)", "1"}, {"Max(1, 2.5)", "2.500000"},
        {"LeftStr(\"abc\", 2)", "ab"}, {"RightStr(\"abc\", 5)", "abc"}, {"StrLen(\"abc\")", "3"},
        {"UCase(\"aB\") + LCase(\"aB\")", "ABab"}, {"Chr(65)", "A"}, {"IsInt(1) && IsFloat(1) && !IsFloat(\"1\")", "true"},
    };
    Environment env;
    for (const Case& c : cases) {
        // Every expression is wrapped in String() so that ints, floats and bools are all compared
        // as text. Note Round(-2.5) giving -2 and Int(3000000000.0) being clamped to the int
        // maximum.
        Value v = env.eval(std::string("String(") + c.text + ")", "Eval");
        EXPECT_EQ(v.asString(), c.expected) << c.text;
    }
}

TEST(ScriptFunctions, ClipProperties)
{
    Environment env;
    env.setVar("yv12", Value(testing_support::numberedClip(5, 32, 16, CS_YV12)));
    // An 8x4 BGR32 clip of 2 frames at 24000/1001 that is bottom field first and field-based. Its
    // pixels are all 0 because only its properties are read.
    env.setVar("rgb", Value(testing_support::makeClip(
                          testing_support::videoInfo(8, 4, CS_BGR32, 2, 24000, 1001, IT_BFF | IT_FIELDBASED),
                          [](int, int, int, int) -> uint8_t { return 0; })));
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"yv12.Width", "32"},
        {"Height(yv12)", "16"},
        {"FrameCount(yv12)", "5"},
        {"FrameRateNumerator(yv12)", "30000"},
        {"FrameRateDenominator(yv12)", "1001"},
        {"yv12.IsYV12 && !yv12.IsYUY2 && !yv12.IsRGB && yv12.IsFrameBased && !yv12.IsFieldBased", "true"},
        {"rgb.IsRGB && rgb.IsRGB32 && !rgb.IsRGB24 && rgb.IsFieldBased && !rgb.IsFrameBased", "true"},
        {"yv12.GetParity(0)", "true"},
        {"rgb.GetParity(0)", "false"},
        {"rgb.GetParity(1)", "true"}, // bottom field first, field-based: odd fields are top
        {"rgb.FrameRate", "23.976025"},
    };
    for (const Case& c : cases) {
        Value v = env.eval(std::string("String(") + c.text + ")", "Eval");
        EXPECT_EQ(v.asString(), c.expected) << c.text;
    }
    // Single precision: numerator / denominator as floats.
    Value rate = env.eval("yv12.FrameRate", "Eval");
    ASSERT_TRUE(rate.isFloat());
    // 30000/1001 computed in float. "23.976025" above is this kind of single-precision quotient
    // printed with six decimals.
    EXPECT_EQ(rate.asFloat(), 30000.0f / 1001.0f);
}

TEST(ScriptFunctions, CacheKeepsFramesAndProperties)
{
    Environment env;
    ClipPtr source = testing_support::numberedClip(4, 16, 8, CS_YUY2);
    env.setVar("c", Value(source));
    Value v = env.eval("Cache(c)", "Eval");
    ASSERT_TRUE(v.isClip());
    ClipPtr cachedClip = v.asClip();
    EXPECT_EQ(cachedClip->vi().num_frames, 4);
    EXPECT_EQ(cachedClip->vi().pixel_type, CS_YUY2);
    // Frames are read out of order and frame 3 twice, so the second read of 3 can come from the
    // cache. Each read must still match the source.
    for (int n : {3, 0, 3})
        EXPECT_TRUE(testing_support::samePixels(*cachedClip->getFrame(n), *source->getFrame(n)));
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name holds the process id and the test name, so concurrent runs and tests
        // each get their own folder. TearDown removes it.
        dir = std::filesystem::temp_directory_path() /
              ("asif_script_files_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = (dir / name).string();
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(ScriptFiles, ImportRunsFilesInTheCallersScope)
{
    Environment env;
    std::string lib = write("sub/lib.avs", "function Triple(int x) { return 3 * x }\nshared = 4\n");
    // Relative paths inside an imported file resolve against its folder.
    std::string main = write("main.avs", "Import(\"sub/lib.avs\")\nTriple(shared)\n");
    std::filesystem::path before = std::filesystem::current_path();
    // Triple(shared) with shared = 4 gives 12.
    Value v = env.eval("Import(\"" + main + "\")", "Eval");
    EXPECT_EQ(v.asInt(), 12);
    // Import must leave the process working directory as it found it.
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(env.eval("shared", "Eval").asInt(), 4); // the file ran in this scope
    // Several paths: the value is the last file's.
    std::string other = write("other.avs", "\"other\"");
    EXPECT_EQ(env.eval("Import(\"" + lib + "\", \"" + other + "\")", "Eval").asString(), "other");
    std::string missing = (dir / "none.avs").string();
    EXPECT_EQ(errorOf(env, "x = 1\nImport(\"" + missing + "\")"),
              "Import: couldn't open \"" + missing + "\": no such file\n(Eval, line 2)");
}

TEST_F(ScriptFiles, EvalNamesItsUnit)
{
    Environment env;
    EXPECT_EQ(errorOf(env, "x = Eval(\"\n\n1 + true\", \"preset text\")"),
              "Evaluate: operands of '+' must both be numbers, strings, or clips\n(preset text, line 3)");
    EXPECT_EQ(env.eval("Eval(\"1 + 2\")", "Eval").asInt(), 3);
    // Through the engine's call path, as the binding invokes it.
    EXPECT_EQ(env.call("Eval", {{"", Value("1 + 2")}}).asInt(), 3);
}

TEST(ScriptParsing, LongScriptsParseOnce)
{
    // A few hundred rows of presets and calls, evaluated repeatedly in one environment.
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "function Preset" + std::to_string(i) + "(clip c) {\n#Name: p" + std::to_string(i) +
                "\nc\nx = Width(c) + " + std::to_string(i) + "\nreturn last\n}\n\n";
    }
    // Each PresetN() call gets no argument, so its clip parameter is filled from last, which the
    // leading "c" line sets.
    for (int i = 0; i < 100; ++i) text += "PresetClip" + std::to_string(i) + "=Preset" + std::to_string(i) + "()\n";
    text += "PresetClip99.FrameCount\n";
    Environment env;
    env.setVar("c", Value(testing_support::numberedClip(3)));
    // Evaluating the same long text three times in one environment redefines all 100 functions
    // each round. Every round must still end in the 3 frames of c.
    for (int round = 0; round < 3; ++round) {
        Value v = env.eval("c\n" + text, "Eval");
        ASSERT_TRUE(v.isInt());
        EXPECT_EQ(v.asInt(), 3);
    }
}

} // namespace
