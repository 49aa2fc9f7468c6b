// How calls find their function and arguments: implicit last, bare names,
// method syntax, optional and named arguments.
#include "core/environment.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

using namespace asif;
using script_test::errorOf;

namespace {

class CallResolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setVar("small", Value(testing_support::numberedClip(3, 16, 8)));
        env.setVar("big", Value(testing_support::numberedClip(7, 64, 32)));
    }
    Value eval(const std::string& text) { return env.eval(text, "Eval"); }
    std::string message(const std::string& text)
    {
        std::string e = errorOf(env, text);
        return e.substr(0, e.find('\n'));
    }
    Environment env;
};

TEST_F(CallResolution, ClipStatementsSetLastAndCallsUseIt)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"big\nWidth()", 64},                  // implicit last
        {"big\nsmall\nWidth", 16},             // bare name: a call with last
        {"big\nFrameCount", 7},
        {"small.Width", 16},                   // method without parentheses
        {"big.Width()", 64},
        {"small\nbig.FrameCount() + Width", 7 + 16},
        {"x = big\nx.width", 64},               // assignment does not set last
        {"big\nx = small\nWIDTH", 64},
        {"small\nlast.height", 8},
        {"big\nGetParity() ? 1 : 0", 1},       // optional argument after implicit last
    };
    for (const Case& c : cases) {
        Environment fresh;
        fresh.setVar("small", *env.findVariable("small"));
        fresh.setVar("big", *env.findVariable("big"));
        Value v = fresh.eval(c.text, "Eval");
        ASSERT_TRUE(v.isInt()) << c.text;
        EXPECT_EQ(v.asInt(), c.expected) << c.text;
    }
}

TEST_F(CallResolution, BareIdentifiers)
{
    // A variable wins over a function of the same name.
    eval("width = 5");
    EXPECT_EQ(eval("width").asInt(), 5);
    // A function without arguments is called.
    EXPECT_FLOAT_EQ(eval("VersionNumber").asFloat(), 2.6f);
    // Neither a variable nor a function.
    EXPECT_EQ(message("Zork"), "I don't know what \"Zork\" means");
    // last itself starts undefined.
    EXPECT_FALSE(eval("last").defined());
    // A function that needs a clip, without last.
    EXPECT_EQ(message("FrameCount"), "Script error: Invalid arguments to function \"FrameCount\"");
}

TEST_F(CallResolution, LastInsideFunctionBodies)
{
    // last of the caller is not visible in a body; the body's statements set their own.
    eval("function CountOfLast() { return Defined(last) ? FrameCount : -1 }\n"
         "function Preset(clip c) {\n  c\n  return last\n}");
    EXPECT_EQ(eval("big\nCountOfLast()").asInt(), -1);
    Value preset = eval("small\nPresetClip = big.Preset()\nPresetClip.FrameCount * 10 + FrameCount");
    EXPECT_EQ(preset.asInt(), 70 + 3); // last of the caller is still small
    // Implicit last reaches user functions too: Preset() becomes Preset(last).
    EXPECT_EQ(eval("big\nPreset().Width").asInt(), 64);
}

TEST_F(CallResolution, MethodCallsDoNotAddLast)
{
    eval("function Two(clip a, clip b) { return FrameCount(a) * 10 + FrameCount(b) }");
    EXPECT_EQ(eval("big\nTwo(small)").asInt(), 73); // plain call: retried with last first
    EXPECT_EQ(message("big\nsmall.Two()"), "Script error: Invalid arguments to function \"Two\"");
    EXPECT_EQ(eval("small.Two(big)").asInt(), 37);
}

TEST_F(CallResolution, OptionalAndNamedArguments)
{
    // Positional arguments fill optional parameters in order.
    EXPECT_EQ(eval("MidStr(\"abcdef\", 2, 3)").asString(), "bcd");
    EXPECT_EQ(eval("MidStr(\"abcdef\", 2)").asString(), "bcdef");
    // Named arguments are case-insensitive.
    EXPECT_EQ(eval("MidStr(\"abcdef\", 2, LENGTH=2)").asString(), "bc");
    EXPECT_EQ(eval("String(1.25, FORMAT=\"%.1f\")").asString(), "1.2");
    EXPECT_EQ(eval("big.GetParity(N=1) ? 1 : 0").asInt(), 1);
    // Function names are case-insensitive, as is the method form.
    EXPECT_EQ(eval("BIG.framecount").asInt(), 7);
    EXPECT_EQ(message("Width(small, 1)"), "Script error: Invalid arguments to function \"Width\"");
    EXPECT_EQ(message("MidStr(\"abc\", 1, lenght=2)"), "Script error: MidStr does not have a named argument \"lenght\"");
    EXPECT_EQ(message("GetParity(small, n=1.5)"), "Script error: Invalid arguments to function \"GetParity\"");
    EXPECT_EQ(message("Tirm(0, 1)"), "Script error: there is no function named \"Tirm\"");
}

TEST_F(CallResolution, ArgumentsAreEvaluatedLeftToRight)
{
    eval("function Note(string s) {\n  global Trace = Trace + s\n  return s\n}\nglobal Trace = \"\"");
    eval("x = Note(\"a\") + Note(\"b\") + MidStr(Note(\"c\"), 1, StrLen(Note(\"d\")))");
    EXPECT_EQ(eval("Trace").asString(), "abcd");
}

} // namespace
