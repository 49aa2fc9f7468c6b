#include "core/environment.h"
#include "core/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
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
