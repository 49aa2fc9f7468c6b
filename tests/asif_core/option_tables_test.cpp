#include "core/environment.h"
#include "core/error.h"
#include "core/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace asif;

namespace {

const char* kInput = "BlankClip(length=30, width=64, height=48, pixel_type=\"YV12\")";

// Arguments a function needs besides the probed one.
const std::map<std::string, std::string> kNeeded = {{"kerneldeint", "order"}, {"leakkerneldeint", "order"}};

// Positional arguments a function needs after its clip.
const std::map<std::string, std::string> kLeading = {
    {"bilinearresize", "32, 24"}, {"bicubicresize", "32, 24"},  {"lanczosresize", "32, 24"},
    {"lanczos4resize", "32, 24"}, {"spline16resize", "32, 24"}, {"spline36resize", "32, 24"},
    {"gaussresize", "32, 24"},    {"telecidehints", kInput}, {"crop", "0, 0, 0, 0"}};

// The first line of the error a script raises (its location dropped), or "" when it runs.
std::string errorOf(const std::string& script)
{
    Environment env;
    try {
        env.eval(script, "Eval");
        return "";
    } catch (const AsifError& e) {
        std::string text = e.what();
        return text.substr(0, text.find('\n'));
    }
}

std::string literal(const OptionInfo& o, double v)
{
    return o.type == 'f' ? std::to_string(v) : std::to_string(static_cast<long long>(v));
}

// Sources, called on a file that does not exist: their arguments are bound
// and checked before the file is opened.
const std::set<std::string> kSources = {"ffvideosource", "ffmpegsource", "mpeg2source", "dgdecode_mpeg2source", "avisource"};

// Calls `function` on the test clip with `name=value` (and what it needs
// besides); without a name, with only what it needs.
std::string call(const std::string& function, const std::string& name = "", const std::string& value = "")
{
    std::vector<std::string> args;
    if (kSources.count(function)) args.push_back("\"no such file.mkv\"");
    auto leading = kLeading.find(function);
    if (leading != kLeading.end()) args.push_back(leading->second);
    if (!name.empty()) args.push_back(name + "=" + value);
    auto needed = kNeeded.find(function);
    if (needed != kNeeded.end() && !equalsNoCase(needed->second, name)) args.push_back(needed->second + "=1");
    std::string list;
    for (const std::string& arg : args) list += (list.empty() ? "" : ", ") + arg;
    if (kSources.count(function)) return function + "(" + list + ")";
    return std::string(kInput) + "." + function + "(" + list + ")";
}

// Calls visit(function, option) for every declared argument of every built-in.
template <typename Visit>
void forEachDeclared(Visit&& visit)
{
    for (const std::string& function : builtinFunctions().names())
        for (const FunctionDef& def : *builtinFunctions().find(function))
            for (const OptionInfo& o : def.options) visit(function, o);
}

bool containsNoCase(const std::string& text, const std::string& word)
{
    return toLower(text).find(toLower(word)) != std::string::npos;
}

} // namespace

// The range error is made from the function's and the argument's names and
// the bounds; an entry's own text replaces it.
TEST(OptionTables, RangeErrorsAreWordedFromTheBounds)
{
    struct Case {
        char type;
        OptionRange range;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {'i', {0, 0}, "Probe: n must be 0"},
        {'i', {0, 1}, "Probe: n must be 0 or 1"},
        {'i', {-1, 1}, "Probe: n must be -1, 0 or 1"},
        {'i', {0, 3}, "Probe: n must be 0, 1, 2 or 3"},
        {'i', {0, 4}, "Probe: n must be 0 to 4"},
        {'i', {-2, 255}, "Probe: n must be -2 to 255"},
        {'i', {2, kNoUpperLimit}, "Probe: n must be at least 2"},
        {'f', {0, 1}, "Probe: n must be 0 to 1"},
        {'f', {0.5, kNoUpperLimit}, "Probe: n must be at least 0.5"},
        {'i', {0, 1, "Probe: n is a switch"}, "Probe: n is a switch"},
    };
    for (const Case& c : cases) EXPECT_EQ(rangeError("Probe", OptionInfo{"n", c.type, false, c.range}), c.expected);
}

namespace {
struct ProbeSettings {
    int plain = 0;
    int worded = 0;
    std::optional<double> given;
};

const OptionTable<ProbeSettings>& probeOptions()
{
    using S = ProbeSettings;
    static const OptionTable<S> table = {
        {"plain", &S::plain, OptionRange{0, 2}},
        {"worded", &S::worded, OptionRange{0, 2, "Probe: worded is 0, 1 or 2 here"}},
        {"given", &S::given, OptionRange{1, 4}},
    };
    return table;
}

// The error of binding `values` (plain, worded, given) as a call of `function`, or "".
std::string bindError(const std::string& function, std::vector<Value> values)
{
    static const std::vector<Parameter> params = parseParameterString("[plain]i[worded]i[given]f");
    try {
        bindOptions(Args(&params, std::move(values), function), probeOptions());
        return "";
    } catch (const AsifError& e) {
        return e.what();
    }
}

std::string checkError(const ProbeSettings& s)
{
    try {
        checkRanges("Probe", probeOptions(), s);
        return "";
    } catch (const AsifError& e) {
        return e.what();
    }
}
} // namespace

// Binding a call checks every range under the called name, in declaration
// order; settings made in code are checked by the same table.
TEST(OptionTables, BindingChecksRangesUnderTheCalledName)
{
    EXPECT_EQ(bindError("Probe", {Value(2), Value(2), Value(4.0f)}), "");
    EXPECT_EQ(bindError("Probe", {Value(3), Value(), Value()}), "Probe: plain must be 0, 1 or 2");
    EXPECT_EQ(bindError("Alias", {Value(-1), Value(), Value()}), "Alias: plain must be 0, 1 or 2");
    EXPECT_EQ(bindError("Probe", {Value(), Value(3), Value()}), "Probe: worded is 0, 1 or 2 here");
    EXPECT_EQ(bindError("Probe", {Value(), Value(), Value(0.5f)}), "Probe: given must be 1 to 4");
    EXPECT_EQ(bindError("Probe", {Value(3), Value(3), Value(0.5f)}), "Probe: plain must be 0, 1 or 2");

    ProbeSettings s;
    EXPECT_EQ(checkError(s), "") << "an optional argument left out is not checked";
    s.worded = 5;
    EXPECT_EQ(checkError(s), "Probe: worded is 0, 1 or 2 here");
    s.plain = 7;
    EXPECT_EQ(checkError(s), "Probe: plain must be 0, 1 or 2");
}

// Every declared range, probed from outside: far values give the declared
// message, the values next to the range are refused naming the argument, and
// the range's own ends never give its message.
TEST(OptionTables, EveryRangeRefusesValuesBelowAndAboveIt)
{
    int ranges = 0;
    forEachDeclared([&](const std::string& function, const OptionInfo& o) {
        if (!o.range) return;
        ++ranges;
        const OptionRange& r = *o.range;
        const std::string where = function + " " + o.name;
        EXPECT_EQ(toLower(r.error.substr(0, function.size() + 2)), function + ": ") << where << ": " << r.error;
        EXPECT_EQ(errorOf(call(function, o.name, literal(o, r.low - 1000))), r.error) << where;
        const std::string justBelow = errorOf(call(function, o.name, literal(o, r.low - 1)));
        EXPECT_TRUE(containsNoCase(justBelow, o.name)) << where << ": " << justBelow;
        EXPECT_NE(errorOf(call(function, o.name, literal(o, r.low))), r.error) << where;
        if (std::isinf(r.high)) return;
        EXPECT_EQ(errorOf(call(function, o.name, literal(o, r.high + 1000))), r.error) << where;
        const std::string justAbove = errorOf(call(function, o.name, literal(o, r.high + 1)));
        EXPECT_TRUE(containsNoCase(justAbove, o.name)) << where << ": " << justAbove;
        EXPECT_NE(errorOf(call(function, o.name, literal(o, r.high))), r.error) << where;
    });
    EXPECT_GE(ranges, 30);
    // A refusal of its own that a filter makes before the range keeps its words.
    EXPECT_EQ(errorOf(call("tfm", "mode", "7")), "TFM: mode 7 is not supported (use 0 to 6)");
}

// Arguments declared as accepted and ignored bind and change nothing: the
// call ends as it does without them (for filters, built without error).
TEST(OptionTables, IgnoredArgumentsAreAccepted)
{
    const std::map<char, std::string> sample = {{'i', "1"}, {'f', "1.5"}, {'b', "true"}, {'s', "\"x\""}, {'c', kInput}};
    int ignored = 0;
    forEachDeclared([&](const std::string& function, const OptionInfo& o) {
        if (!o.ignored) return;
        ++ignored;
        const std::string expected = kSources.count(function) ? errorOf(call(function)) : "";
        EXPECT_EQ(errorOf(call(function, o.name, sample.at(o.type))), expected) << function << " " << o.name;
    });
    EXPECT_GE(ignored, 20);
}

// Every declared argument is known by its name to the call's binding (strings
// are left out: some name files the filter writes).
TEST(OptionTables, EveryDeclaredArgumentBindsByName)
{
    const std::map<char, std::string> sample = {{'i', "1"}, {'f', "1.5"}, {'b', "true"}, {'c', kInput}};
    std::set<std::string> functions;
    forEachDeclared([&](const std::string& function, const OptionInfo& o) {
        if (!sample.count(o.type)) return;
        functions.insert(function);
        const std::string error = errorOf(call(function, o.name, sample.at(o.type)));
        EXPECT_FALSE(containsNoCase(error, "does not have a named argument")) << function << " " << o.name << ": " << error;
        EXPECT_FALSE(containsNoCase(error, "Invalid arguments")) << function << " " << o.name << ": " << error;
    });
    for (const char* function : {"blankclip", "bicubicresize", "lanczosresize", "gaussresize", "ffvideosource", "ffmpegsource", "converttoyv12", "converttorgb32", "mpeg2source", "avisource", "crop"})
        EXPECT_TRUE(functions.count(function)) << function;
}
