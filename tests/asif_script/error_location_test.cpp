// Error texts and their locations, read back the way the editor's preview does.
#include "core/environment.h"

#include <asif/asif.h>
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace asif;
using script_test::errorOf;
using script_test::lineWordCount;
using script_test::previewLine;

namespace {

// One script and the error it must raise, read back as the editor's preview reads it.
struct LocationCase {
    const char* title;
    std::string text;
    std::string expected; // the whole engine text
    // The preview's row number, or -1 when the text carries no location suffix.
    int line;             // what the preview reads; -1 = no location
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.title; }

class ErrorLocation : public ::testing::TestWithParam<LocationCase> {};

// Each case evaluates its script in a fresh environment holding a 6-frame numbered clip as the
// source variable.
TEST_P(ErrorLocation, TextAndLineAsThePreviewReadsThem)
{
    const LocationCase& c = GetParam();
    Environment env;
    env.setVar("veltovideosource", Value(testing_support::numberedClip(6)));
    std::string error = errorOf(env, c.text);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(previewLine(error), c.line);
    // Exactly one location word must be counted whenever a location exists; the last case shows
    // that a quoted "line" inside the message adds none.
    EXPECT_EQ(lineWordCount(error), c.line > 0 ? 1 : 0);
}

// The preview layout: presets first, then the source variable and the calls.
const std::string previewScript = "\n"
                                  "function Preset0(clip c) {\n"
                                  "#Name: Default\n"
                                  "c\n"
                                  "Tirm(0,10)\n"
                                  "return last\n"
                                  "}\n"
                                  "\n"
                                  "veltovideosource\n"
                                  "PresetClip0=Preset0()\n"
                                  "converttorgb32()\n";

// Worked columns: in "z = (3 + )" the ')' is character 10; in the UTF-8 case the two-byte letters
// count once each, so ')' is 12, not 14 by bytes. The continued statement spans rows 2 to 5 and
// reports row 5. In the CR LF case, rows a, b, c, blank, d make Zork row 5. Multi-row strings and
// comments still add their rows, so the bad '+' lands on row 8.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ErrorLocation,
    ::testing::Values(
        LocationCase{"fault in a preset body reports the body's row", previewScript,
                     "Script error: there is no function named \"Tirm\"\n(Eval, line 5)", 5},
        LocationCase{"runtime fault on a known row", "a = 1\nb = 2\n\nc = Zork(a)\nd = 4",
                     "Script error: there is no function named \"Zork\"\n(Eval, line 4)", 4},
        LocationCase{"parse error with column", "x = 1\ny = 2\nz = (3 + )\n",
                     "Script error: syntax error\n(Eval, line 3, column 10)", 3},
        LocationCase{"continued statement reports its last row",
                     "x = 1\ny = Width(x, \\\n\n   # a comment between the halves\n   \\ 2)\nz = 3",
                     "Script error: Invalid arguments to function \"Width\"\n(Eval, line 5)", 5},
        LocationCase{"multi-row strings and comments keep the count",
                     "s = \"one\ntwo\"\n/* a\nb */ t = \"\"\"x\n\"y\" \"\"\"\n[* a [* b *]\n*]\nu = 1 + \"a\"",
                     "Evaluate: operands of '+' must both be numbers, strings, or clips\n(Eval, line 8)", 8},
        LocationCase{"CR LF and lone CR are one break each", "a = 1\r\nb = 2\rc = 3\r\n\r\nd = Zork()",
                     "Script error: there is no function named \"Zork\"\n(Eval, line 5)", 5},
        LocationCase{"function called before its definition, fault in the body",
                     "x = F(1)\n\nfunction F(int a)\n{\n  b = a\n  return b / 0\n}",
                     "Evaluate: division by zero\n(Eval, line 6)", 6},
        LocationCase{"unknown bare name", "x = 1\ny = zork", "I don't know what \"zork\" means\n(Eval, line 2)", 2},
        LocationCase{"unclosed string is located at its start", "x = 1\n  y = \"abc\n\n",
                     "Script error: unterminated string\n(Eval, line 2, column 7)", 2},
        LocationCase{"unclosed nested comment", "[* a [* b *]\n x",
                     "Script error: unterminated comment: '[*' is never closed\n(Eval, line 1, column 1)", 1},
        LocationCase{"stray end of comment", "x = 1 */ 2",
                     "Script error: '*/' without an opening '/*'\n(Eval, line 1, column 7)", 1},
        LocationCase{"backslash inside a row", "x = 1\ny = 1 \\ 2",
                     "Script error: '\\' may only stand at the start or end of a text row\n(Eval, line 2, column 7)",
                     2},
        LocationCase{"columns count characters, not bytes", "x = 1\ny = \"\xC3\xA4\xC3\xB6\" + )",
                     "Script error: syntax error\n(Eval, line 2, column 12)", 2},
        LocationCase{"Assert has no suffix", "x = 1\nAssert(x == 2, \"x must be 2\")", "x must be 2", -1},
        LocationCase{"Assert inside a function has no suffix", "function F() {\nAssert(false)\n}\nF()",
                     "Assert: assertion failed", -1},
        LocationCase{"version check", "assert(false,string(versionnumber()))", "2.600000", -1},
        LocationCase{"error inside Eval text reports the inner location",
                     "a = 1\nb = Eval(\"x = 1\ny = Zork()\")",
                     "Script error: there is no function named \"Zork\"\n(Eval, line 2)", 2},
        LocationCase{"parse error inside a named Eval",
                     "a = 1\nb = 2\nEval(\"x = (\", \"inner\")",
                     "Script error: syntax error\n(inner, line 1, column 6)", 1},
        LocationCase{"error message mentioning a word line in quotes stays one word",
                     "x = 1\ny = line", "I don't know what \"line\" means\n(Eval, line 2)", 2}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return "case" + std::to_string(info.index); });

TEST(ErrorLocationDetails, VersionCheckTextAfterTheLastLineFeed)
{
    Environment env;
    std::string error = errorOf(env, "assert(false,string(versionnumber()))", "Eval");
    // When the text has no line feed, rfind returns npos and npos + 1 wraps to 0, so the whole
    // text is compared.
    EXPECT_EQ(error.substr(error.rfind('\n') + 1), "2.600000");
}

// The whole road through the C interface, as the programs' binding takes it.
TEST(ErrorLocationDetails, ThroughTheCInterface)
{
    AsifLibrary* library = InitializeAsif();
    // One environment serves all three Invoke calls below, so the function defined in the third
    // stays visible afterwards.
    AsifEnvironment* env = NewAsifScriptEnvironment(library);
    AVSValueStruct result;
    CharArg("assert(false,string(versionnumber()))", nullptr, env);
    Invoke(&result, "Eval", env);
    // A failed Eval sets Errors to 1 and puts the engine text, with its location suffix, in
    // StringVal.
    ASSERT_EQ(result.Errors, 1);
    EXPECT_STREQ(result.StringVal, "2.600000");

    CharArg("x = 1\n\nx.Tirm(0,10)", nullptr, env);
    Invoke(&result, "Eval", env);
    ASSERT_EQ(result.Errors, 1);
    EXPECT_STREQ(result.StringVal, "Script error: there is no function named \"Tirm\"\n(Eval, line 3)");
    EXPECT_EQ(previewLine(result.StringVal), 3);

    CharArg("function Shared(x) { return x * 2 }\nShared(21)", nullptr, env);
    Invoke(&result, "Eval", env);
    ASSERT_EQ(result.Errors, 0);
    EXPECT_EQ(result.IntVal, 42);
    EXPECT_TRUE(FunctionExists("shared", env)); // script functions persist in the environment
    // The environment is deleted before the library that created it is deinitialized.
    DeleteAsifScriptEnvironment(env);
    DeInitializeAsif(library);
}

TEST(ErrorLocationDetails, ImportedFileIsTheUnit)
{
    Environment env;
    // The process id keeps the directory apart from concurrent test runs.
    auto dir = std::filesystem::temp_directory_path() / ("asif_script_unit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "a.avs").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Import reads it.
    std::ofstream(path) << "x = 1\n\ny = x.Zork\n";
    std::string error = errorOf(env, "a = 0\nImport(\"" + path + "\")");
    // The location names the imported file and its own row 3, counting the file's blank row, not
    // the importing script's row 2.
    EXPECT_EQ(error, "Script error: there is no function named \"Zork\"\n(" + path + ", line 3)");
    // A function defined in the file reports the file even when called from elsewhere.
    std::ofstream(path) << "function Lib(x) {\n  return x / 0\n}\n";
    env.importFile(path);
    EXPECT_EQ(errorOf(env, "a = 1\nb = Lib(4)"), "Evaluate: division by zero\n(" + path + ", line 2)");
    std::filesystem::remove_all(dir);
}

TEST(ErrorLocationDetails, CaughtErrorsCarryTheirText)
{
    Environment env;
    // The catch variable receives the same text an uncaught error would carry, suffix included.
    Value v = env.eval("try {\n  x = Zork()\n} catch (err) {\n  return err\n}", "Eval");
    ASSERT_TRUE(v.isString());
    EXPECT_EQ(v.asString(), "Script error: there is no function named \"Zork\"\n(Eval, line 2)");
    // Assert errors are caught as well.
    v = env.eval("try { Assert(false, \"boom\") } catch (e) { e }", "Eval");
    EXPECT_EQ(v.asString(), "boom");
}

TEST(ErrorLocationDetails, RunawayRecursionFailsCleanly)
{
    Environment env;
    // The recursion never ends, so the nesting limit trips; the location points at the recursive
    // call on row 2.
    std::string error = errorOf(env, "function F(int n) {\n  return F(n + 1)\n}\nF(0)");
    EXPECT_NE(error.find("too many nested function calls"), std::string::npos) << error;
    EXPECT_EQ(previewLine(error), 2);
    // The environment is still usable afterwards.
    EXPECT_EQ(env.eval("1 + 1", "Eval").asInt(), 2);
}

TEST(ErrorLocationDetails, DeepNestingIsAParseError)
{
    Environment env;
    // 5000 parentheses form 5000 nested levels, enough for the parser to refuse the text.
    std::string deep = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
    std::string error = errorOf(env, deep);
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    // A long chain of one operator level is no deeper than one step (the
    // editor splices thousands of sections with "+"); a long chain of
    // method calls is.
    std::string longSum = "x = 1";
    // 5000 additions after the initial 1 give 5001.
    for (int i = 0; i < 5000; ++i) longSum += "+1";
    EXPECT_EQ(env.eval(longSum + "\nx", "Eval").asInt(), 5001);
    std::string longChain = "x = \"\"";
    // Each .String is one more level of method call, so 5000 of them trip the length limit.
    for (int i = 0; i < 5000; ++i) longChain += ".String";
    error = errorOf(env, longChain);
    EXPECT_NE(error.find("expression too long"), std::string::npos) << error;
}

} // namespace
