// The script language: literals, operators, comments, continuation, statements.
#include "core/environment.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

using namespace asif;
using script_test::errorOf;

namespace {

// The first row of an error text (without its location).
std::string messageOf(Environment& env, const std::string& text)
{
    std::string e = errorOf(env, text);
    return e.substr(0, e.find('\n'));
}

// Prefixes the type so that a wrong type fails even where the text of the value would match.
// std::to_string prints floats with six decimals, so 1.5 gives "float 1.500000". Types other than
// the four handled fall back to typeName().
std::string describe(const Value& v)
{
    if (v.isInt()) return "int " + std::to_string(v.asInt());
    if (v.isFloat()) return "float " + std::to_string(v.asFloat());
    if (v.isBool()) return std::string("bool ") + (v.asBool() ? "true" : "false");
    if (v.isString()) return "string " + v.asString();
    return v.typeName();
}

// One parameterised case: script text and the describe() text its value must produce.
struct ValueCase {
    std::string text;
    std::string expected; // describe() of the result
};

// gtest calls PrintTo to show a parameter in failure output and test names; printing the script
// text replaces its default byte dump.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class Evaluates : public ::testing::TestWithParam<ValueCase> {};

// Each case gets a fresh Environment, so no variable from one case can change another's result.
TEST_P(Evaluates, ToTheExpectedValue)
{
    Environment env;
    Value v = env.eval(GetParam().text, "Eval");
    EXPECT_EQ(describe(v), GetParam().expected) << GetParam().text;
}

// Hex literals start with '$': $FF8000 is 16744448, and $ffffffff wraps to -1 in the 32-bit int.
// 2147483648 no longer fits an int and becomes a float. Inside a triple-quoted string single
// double quotes stay literal. yes, NO and True are booleans in any case.
INSTANTIATE_TEST_SUITE_P(
    Literals, Evaluates,
    ::testing::Values(ValueCase{"123", "int 123"}, ValueCase{"$FF8000", "int 16744448"},
                      ValueCase{"$ffffffff", "int -1"}, ValueCase{"2147483647", "int 2147483647"},
                      ValueCase{"2147483648", "float 2147483648.000000"}, ValueCase{"1.5", "float 1.500000"},
                      ValueCase{".5", "float 0.500000"}, ValueCase{"3.", "float 3.000000"},
                      ValueCase{"\"a#b/*c\"", "string a#b/*c"}, ValueCase{"\"\"\"say \"hi\" \"\"\"", "string say \"hi\" "},
                      ValueCase{"\"\"", "string "}, ValueCase{"\"two\nrows\"", "string two\nrows"},
                      ValueCase{"yes", "bool true"}, ValueCase{"NO", "bool false"}, ValueCase{"True", "bool true"},
                      ValueCase{"-1", "int -1"}, ValueCase{"- -2", "int 2"}));

// Integer '/' and '%' truncate toward zero (-7 / 2 is -3, -7 % 3 is -1), and 2147483647 + 1 wraps
// to the int minimum. String comparison ignores case. "1 < 3 < 2" is false, not a bool compared
// with 2 (which TypeErrors shows is an error), so comparisons chain. The Zork() cases pass only
// because '||', '&&' and '?:' never evaluate the unused side; a call to an unknown function would
// throw. "3.String" is read as a call on 3, not as the float "3.".
INSTANTIATE_TEST_SUITE_P(
    Operators, Evaluates,
    ::testing::Values(
        ValueCase{"1 + 2 * 3", "int 7"}, ValueCase{"(1 + 2) * 3", "int 9"}, ValueCase{"2 - 3 - 4", "int -5"},
        ValueCase{"12 / 2 / 3", "int 2"}, ValueCase{"7 / 2", "int 3"}, ValueCase{"-7 / 2", "int -3"},
        ValueCase{"-7 % 3", "int -1"}, ValueCase{"7.0 / 2", "float 3.500000"}, ValueCase{"1 + 0.5", "float 1.500000"},
        ValueCase{"2147483647 + 1", "int -2147483648"}, ValueCase{"\"ab\" + \"CD\"", "string abCD"},
        ValueCase{"\"ABC\" == \"abc\"", "bool true"}, ValueCase{"\"a\" < \"B\"", "bool true"},
        ValueCase{"\"b\" >= \"B\"", "bool true"}, ValueCase{"1 == 1.0", "bool true"}, ValueCase{"1 <> 2", "bool true"},
        ValueCase{"1 != 1", "bool false"}, ValueCase{"true == false", "bool false"},
        ValueCase{"1 < 2 < 3", "bool true"}, ValueCase{"1 < 3 < 2", "bool false"},
        ValueCase{"3 > 2 >= 2 == 2", "bool true"}, ValueCase{"(1 < 2) == true", "bool true"},
        ValueCase{"true ? 1 : 2", "int 1"}, ValueCase{"false ? 1 : true ? 2 : 3", "int 2"},
        ValueCase{"1 + 1 == 2 ? \"y\" : \"n\"", "string y"}, ValueCase{"!true || true && false", "bool false"},
        ValueCase{"true || Zork()", "bool true"}, ValueCase{"false && Zork()", "bool false"},
        ValueCase{"false ? Zork() : 5", "int 5"}, ValueCase{"-(2 + 3) * 2", "int -10"},
        ValueCase{"+4", "int 4"}, ValueCase{"3.String", "string 3"}, ValueCase{"0.5 < 1", "bool true"}));

// Each message is compared without its location row and with a new Environment per case. The
// wording of each message is part of what is tested.
TEST(Operators, TypeErrors)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 + \"a\"", "Evaluate: operands of '+' must both be numbers, strings, or clips"},
        {"true + true", "Evaluate: operands of '+' must both be numbers, strings, or clips"},
        {"1 ++ 2", "Evaluate: operands of '++' must both be clips"},
        {"\"a\" * 2", "Evaluate: operands of '*' must both be numbers"},
        {"\"a\" - \"b\"", "Evaluate: operands of '-' must both be numbers"},
        {"1 / 0", "Evaluate: division by zero"},
        {"5 % 0", "Evaluate: division by zero in '%'"},
        {"1.5 % 2", "Evaluate: operands of '%' must both be integers"},
        {"1 ? 2 : 3", "Evaluate: left of '?' must be boolean (true/false)"},
        {"1 && true", "Evaluate: operands of '&&' must be boolean (true/false)"},
        {"\"a\" < 1", "Evaluate: operands of '<' must both be numbers or strings"},
        {"true < false", "Evaluate: operands of '<' must both be numbers or strings"},
        {"1 == \"1\"", "Evaluate: operands of '==' must be comparable"},
        {"-\"a\"", "Evaluate: operand of unary '-' must be a number"},
        {"!1", "Evaluate: operand of '!' must be boolean (true/false)"},
    };
    for (const Case& c : cases) {
        Environment env;
        EXPECT_EQ(messageOf(env, c.text), c.message) << c.text;
    }
}

// On clips, '+' dispatches to UnalignedSplice and '++' to AlignedSplice, looked up by name. Script
// definitions of those names win over built-ins, so the returned strings show which one was
// chosen.
TEST(Operators, ClipOperandsSpliceThroughTheNamedFunctions)
{
    Environment env;
    env.setVar("a", Value(testing_support::numberedClip(2)));
    // Script functions take precedence, so they observe the dispatch.
    env.eval("function UnalignedSplice(clip x, clip y) { return \"unaligned\" }\n"
             "function AlignedSplice(clip x, clip y) { return \"aligned\" }",
             "Eval");
    EXPECT_EQ(env.eval("a + a", "Eval").asString(), "unaligned");
    EXPECT_EQ(env.eval("a ++ a", "Eval").asString(), "aligned");
    // A clip equals itself. A second clip built by the same call still compares unequal, and clips
    // have no '<' ordering.
    EXPECT_TRUE(env.eval("a == a", "Eval").asBool());
    env.setVar("b", Value(testing_support::numberedClip(2)));
    EXPECT_TRUE(env.eval("a != b", "Eval").asBool());
    EXPECT_EQ(messageOf(env, "a < b"), "Evaluate: operands of '<' must both be numbers or strings");
}

TEST(Text, CommentsAndContinuation)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"x = 1 # a comment\nx + 1", 2},
        {"x = 1 /* spans\nrows */ + 1\nx", 2},
        {"[* outer [* inner *] still a comment *] 5", 5},
        {"x = 2 [* a\n[* b\n*] *] * 3\nx", 6},
        {"x = 1 + \\\n    2\nx", 3},
        {"x = 1\n\\ + 2\nx", 3},
        {"x = 1 + \\\n\n\n\\ 2 \\\n\\ + 3\nx", 6},
        {"x = 1 +\t\\   \n  4\nx", 5},
        {"\\ x = 7\nx", 7},
        {"function F(a)\n\n{\n  return a * 2\n}\nF(4)", 8},
        {"try\n{\n  x = Zork()\n}\ncatch (e)\n{\n  x = 9\n}\nx", 9},
        {"\xEF\xBB\xBFx = 10\nx", 10},
    };
    for (const Case& c : cases) {
        Environment env;
        Value v = env.eval(c.text, "Eval");
        // ASSERT stops the case before asInt() is called on a value that is not an int.
        ASSERT_TRUE(v.isInt()) << c.text << " gave " << describe(v);
        EXPECT_EQ(v.asInt(), c.expected) << c.text;
    }
}

// A script's value is that of its last expression statement. Blank rows and trailing comments do
// not clear it, and a top-level return ends the script at once. Inside a function, a return within
// try leaves the function itself, so 6 is never reached.
TEST(Statements, ValuesOfBlocksAndReturn)
{
    Environment env;
    EXPECT_FALSE(env.eval("x = 1", "Eval").defined()); // an assignment has no value
    EXPECT_EQ(env.eval("x = 1\nx + 1\n\n# trailing comment\n", "Eval").asInt(), 2);
    EXPECT_EQ(env.eval("return 3\nAssert(false, \"not reached\")", "Eval").asInt(), 3);
    EXPECT_EQ(env.eval("function F() {\n  try { return 4 } catch (e) { return 5 }\n  return 6\n}\nF()", "Eval").asInt(),
              4);
    // An empty text has no value.
    EXPECT_FALSE(env.eval("", "Eval").defined());
    EXPECT_FALSE(env.eval("\n# only a comment\n", "Eval").defined());
}

TEST(Statements, LocalsGlobalsAndFunctionScopes)
{
    Environment env;
    // G is declared global, while localValue is a local of the top-level scope.
    env.eval("global G = 10\nlocalValue = 1", "Eval");
    // Names are case-insensitive; variables persist between evaluations.
    EXPECT_EQ(env.eval("LOCALVALUE + g", "Eval").asInt(), 11);
    // A body sees globals and its parameters, not the caller's locals.
    env.eval("function UsesGlobal(a) { return a + G }\nfunction UsesLocal() { return localValue }", "Eval");
    EXPECT_EQ(env.eval("UsesGlobal(5)", "Eval").asInt(), 15);
    // Inside a function body, only globals and parameters are visible, so the caller's locals are
    // not.
    EXPECT_EQ(messageOf(env, "UsesLocal()"), "I don't know what \"localValue\" means");
    // A local hides a global; assignments in a body stay local unless global.
    EXPECT_EQ(env.eval("function Hide() {\n  g = 1\n  return g\n}\nHide() * 100 + G", "Eval").asInt(), 110);
    // "global" inside a body writes the global itself, so G becomes 3 after the call.
    env.eval("function SetGlobal() {\n  global G = 3\n}\nSetGlobal()", "Eval");
    EXPECT_EQ(env.eval("G", "Eval").asInt(), 3);
    // Eval runs in its caller's scope.
    EXPECT_EQ(env.eval("function E() {\n  x = 5\n  Eval(\"x = x + 1\")\n  return x\n}\nE()", "Eval").asInt(), 6);
}

TEST(Statements, FunctionsAreRegisteredAtParseTimeAndReplaced)
{
    Environment env;
    // Later is called on the row before its definition and still works, so definitions take effect
    // at parse time, before the script runs.
    EXPECT_EQ(env.eval("y = Later(2)\nfunction Later(int a) { return a + 1 }\ny", "Eval").asInt(), 3);
    // Function names ignore case, so this replaces Later: LATER(2) then gives 2 * 10 = 20.
    env.eval("function later(int a) { return a * 10 }", "Eval"); // same name, another case
    EXPECT_EQ(env.eval("LATER(2)", "Eval").asInt(), 20);
    EXPECT_TRUE(env.functionExists("Later"));
    // A user function takes precedence over a built-in.
    env.setVar("c", Value(testing_support::numberedClip(3)));
    // The built-in Width reports 32 for this clip until the script version replaces it.
    EXPECT_EQ(env.eval("Width(c)", "Eval").asInt(), 32);
    env.eval("function Width(clip c) { return 99 }", "Eval");
    EXPECT_EQ(env.eval("Width(c)", "Eval").asInt(), 99);
    // A function redefined while it runs finishes its old body.
    EXPECT_EQ(env.eval("function R() {\n  Eval(\"function R() { return 2 }\")\n  return 1\n}\nR() * 10 + R()", "Eval")
                  .asInt(),
              12);
}

// Quoted parameter names are optional and may be passed by name. Typed, untyped and "val"
// parameters can be mixed. In the cases below, an int passed for float b prints as "2.0", named
// arguments ignore case, and "c.G(2)" passes c as the first argument.
TEST(Statements, FunctionParameters)
{
    Environment env;
    env.setVar("c", Value(testing_support::numberedClip(3)));
    env.eval("function G(clip c, int \"a\", float \"b\") {\n"
             "  return String(Default(a, 7)) + \"/\" + (Defined(b) ? String(b, \"%.1f\") : \"none\")\n"
             "}\n"
             "function Untyped(x, val y, \"z\") { return Defined(z) ? x + y + z : x + y }",
             "Eval");
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"G(c)", "7/none"},         {"G(c, 1)", "1/none"},           {"G(c, 1, 2)", "1/2.0"},
        {"G(c, B=2.5, A=3)", "3/2.5"}, {"G(c, b=4)", "7/4.0"},      {"c.G(2)", "2/none"},
        {"G(c, a=Default(u, 9))", "9/none"},
    };
    // An empty text has no value, so u is defined as a variable but holds an undefined value.
    // Default(u, 9) then gives 9.
    env.eval("u = Eval(\"\")", "Eval"); // u holds an undefined value
    for (const Case& k : cases) {
        Value v = env.eval(k.call, "Eval");
        ASSERT_TRUE(v.isString()) << k.call;
        EXPECT_EQ(v.asString(), k.expected) << k.call;
    }
    EXPECT_EQ(env.eval("Untyped(1, 2)", "Eval").asInt(), 3);
    EXPECT_EQ(env.eval("Untyped(\"a\", \"b\", z=\"c\")", "Eval").asString(), "abc");
    // An undefined value passed on for an optional parameter counts as not given.
    EXPECT_EQ(env.eval("function Pass(clip c, int \"a\") { return G(c, a) }\nPass(c)", "Eval").asString(), "7/none");
    // Wrong types and unknown names do not match.
    EXPECT_EQ(messageOf(env, "G(c, 1.5)"), "Script error: Invalid arguments to function \"G\"");
    EXPECT_EQ(messageOf(env, "G(c, zz=1)"), "Script error: G does not have a named argument \"zz\"");
    // a is given both by position and by name, which does not match.
    EXPECT_EQ(messageOf(env, "G(c, 1, a=2)"), "Script error: Invalid arguments to function \"G\"");
    EXPECT_EQ(messageOf(env, "function Bad(\"a\", b) { }"),
              "Script error: an optional parameter cannot be followed by a required one");
    // Parameter names ignore case, so a and A count as the same name.
    EXPECT_EQ(messageOf(env, "function Bad(int a, float A) { }"), "Script error: parameter \"A\" is given twice");
}

} // namespace
