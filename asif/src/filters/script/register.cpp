/*
 * Registers the script language's built-in non-filter functions in a FunctionTable: value tests
 * and conversions, string slicing, clip property queries, and script and plugin loading. Each
 * entry pairs a name with a parameter signature string and a lambda that receives the parsed Args
 * and the Environment. Assert, Abs, Min and Max are added under more than one signature.
 * registerScriptFunctions is the entry point outside the anonymous namespace and adds the four
 * groups. Bad input is reported through fail or AssertError.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/video_info.h"
#include "filters/builtins.h"
#include "filters/script/string_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace asif {

namespace {

// Video info of argument 0, which the "c" signatures of the property getters make a clip.
const VideoInfo& info(const Args& a) { return a.clip(0)->vi(); }

// Float to int with saturation instead of undefined behaviour.
int saturatedInt(double v)
{
    // NaN must be caught first: clamp's comparisons are false for NaN, so it would pass through
    // unchanged into the int cast.
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

void registerValueFunctions(FunctionTable& t)
{
    t.add("VersionNumber", "", [](const Args&, Environment&) { return Value(2.6f); });
    t.add("VersionString", "", [](const Args&, Environment&) { return Value("AviSynth 2.60 (asif)"); });
    // With a format argument the value goes through formatNumber; without one, through
    // valueToString.
    t.add("String", ".[format]s", [](const Args& a, Environment&) {
        if (a.defined(1)) return Value(formatNumber(a[0], a[1].asString()));
        return Value(valueToString(a[0]));
    });
    t.add("Assert", "b[message]s", [](const Args& a, Environment&) -> Value {
        if (!a[0].asBool()) throw AssertError(a.stringAt(1, "Assert: assertion failed"));
        return Value();
    });
    // This overload evaluates the text as an expression. A result that is not a bool is an error
    // of its own, apart from a false result, whose message quotes the expression.
    t.add("Assert", "s", [](const Args& a, Environment& env) -> Value {
        const std::string& expr = a[0].asString();
        Value v = env.eval(expr, "Assert");
        if (!v.isBool()) fail("Assert: the expression must be boolean (true/false)");
        if (!v.asBool()) throw AssertError("Assert: assertion failed: \"" + expr + "\"");
        return Value();
    });
    t.add("Default", "..", [](const Args& a, Environment&) { return a[0].defined() ? a[0] : a[1]; });
    t.add("Defined", ".", [](const Args& a, Environment&) { return Value(a[0].defined()); });

    t.add("IsClip", ".", [](const Args& a, Environment&) { return Value(a[0].isClip()); });
    t.add("IsBool", ".", [](const Args& a, Environment&) { return Value(a[0].isBool()); });
    t.add("IsInt", ".", [](const Args& a, Environment&) { return Value(a[0].isInt()); });
    // This asks isNumber, not isFloat, so any value the engine counts as a number passes.
    t.add("IsFloat", ".", [](const Args& a, Environment&) { return Value(a[0].isNumber()); });
    t.add("IsString", ".", [](const Args& a, Environment&) { return Value(a[0].isString()); });

    // Truncates toward zero, so -2.7 gives -2. Int arguments are returned as they are, with no
    // float round trip.
    t.add("Int", "f", [](const Args& a, Environment&) {
        return a[0].isInt() ? a[0] : Value(saturatedInt(std::trunc(double(a[0].asFloat()))));
    });
    t.add("Float", "f", [](const Args& a, Environment&) { return Value(a[0].asFloat()); });
    // Adding 0.5 and flooring rounds halves upward: 2.5 gives 3, and -2.5 gives -2.
    t.add("Round", "f", [](const Args& a, Environment&) {
        return a[0].isInt() ? a[0] : Value(saturatedInt(std::floor(double(a[0].asFloat()) + 0.5)));
    });
    t.add("Abs", "i", [](const Args& a, Environment&) {
        int v = a[0].asInt();
        // INT32_MIN is returned unchanged because its negation does not fit in an int.
        return Value(v < 0 && v != INT32_MIN ? -v : v);
    });
    t.add("Abs", "f", [](const Args& a, Environment&) { return Value(std::fabs(a[0].asFloat())); });
    // One loop registers int and float Min and Max. Seeding best with element [0] relies on the
    // "+" signature supplying at least one value.
    for (bool isMin : {true, false}) {
        const char* name = isMin ? "Min" : "Max";
        t.add(name, "i+", [isMin](const Args& a, Environment&) {
            int best = a[0].asArray()[0].asInt();
            for (const Value& v : a[0].asArray()) best = isMin ? std::min(best, v.asInt()) : std::max(best, v.asInt());
            return Value(best);
        });
        t.add(name, "f+", [isMin](const Args& a, Environment&) {
            float best = a[0].asArray()[0].asFloat();
            for (const Value& v : a[0].asArray())
                best = isMin ? std::min(best, v.asFloat()) : std::max(best, v.asFloat());
            return Value(best);
        });
    }
    // The index is 0-based into the values after it, so Select(1, a, b, c) gives b.
    t.add("Select", "i.+", [](const Args& a, Environment&) {
        int index = a[0].asInt();
        const Value::Array& items = a[1].asArray();
        if (index < 0 || size_t(index) >= items.size()) fail("Select: Index value out of range");
        return items[size_t(index)];
    });
}

void registerTextFunctions(FunctionTable& t)
{
    // Counts bytes, not characters.
    t.add("StrLen", "s", [](const Args& a, Environment&) { return Value(int(a[0].asString().size())); });
    t.add("LeftStr", "si", [](const Args& a, Environment&) {
        // A negative count becomes 0. substr caps a count past the end.
        int n = std::max(0, a[1].asInt());
        return Value(a[0].asString().substr(0, size_t(n)));
    });
    t.add("RightStr", "si", [](const Args& a, Environment&) {
        const std::string& s = a[0].asString();
        // n is clamped to [0, size], so size - n cannot wrap. For example, "abcde" with 2 gives
        // "de".
        size_t n = std::min(s.size(), size_t(std::max(0, a[1].asInt())));
        return Value(s.substr(s.size() - n));
    });
    t.add("MidStr", "si[length]i", [](const Args& a, Environment&) {
        const std::string& s = a[0].asString();
        // A start past the end returns empty here, because substr would throw for a start beyond
        // size + 1. With no length the text runs to the end: MidStr("abcdef", 2, 3) gives "bcd".
        int start = a[1].asInt(); // from 1
        if (start < 1) fail("MidStr: start must be 1 or more");
        if (size_t(start) > s.size()) return Value(std::string());
        size_t length = a.defined(2) ? size_t(std::max(0, a[2].asInt())) : std::string::npos;
        return Value(s.substr(size_t(start) - 1, length));
    });
    t.add("UCase", "s", [](const Args& a, Environment&) {
        std::string s = a[0].asString();
        // Goes through unsigned char because toupper is undefined for negative values other than
        // EOF.
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return Value(s);
    });
    t.add("LCase", "s", [](const Args& a, Environment&) { return Value(toLower(a[0].asString())); });
    // The int is narrowed to one char, so 321 yields the same byte as 65.
    t.add("Chr", "i", [](const Args& a, Environment&) { return Value(std::string(1, char(a[0].asInt()))); });
}

void registerClipProperties(FunctionTable& t)
{
    // Wraps the clip in the environment's frame cache.
    t.add("Cache", "c", [](const Args& a, Environment& env) { return Value(cached(a.clip(0), env.frameCache())); });
    t.add("Width", "c", [](const Args& a, Environment&) { return Value(int(info(a).width)); });
    t.add("Height", "c", [](const Args& a, Environment&) { return Value(int(info(a).height)); });
    t.add("FrameCount", "c", [](const Args& a, Environment&) { return Value(int(info(a).num_frames)); });
    t.add("FrameRate", "c", [](const Args& a, Environment&) {
        const VideoInfo& vi = info(a);
        // A zero denominator gives 0.0 instead of a division by zero.
        if (vi.fps_denominator == 0) return Value(0.0f);
        return Value(float(vi.fps_numerator) / float(vi.fps_denominator));
    });
    t.add("FrameRateNumerator", "c", [](const Args& a, Environment&) { return Value(int(info(a).fps_numerator)); });
    t.add("FrameRateDenominator", "c",
          [](const Args& a, Environment&) { return Value(int(info(a).fps_denominator)); });
    // Frame number defaults to 0.
    t.add("GetParity", "c[n]i", [](const Args& a, Environment&) { return Value(a.clip(0)->getParity(a.intAt(1, 0))); });
    t.add("IsYV12", "c", [](const Args& a, Environment&) { return Value(isYV12(info(a))); });
    t.add("IsYUY2", "c", [](const Args& a, Environment&) { return Value(isYUY2(info(a))); });
    t.add("IsRGB", "c", [](const Args& a, Environment&) { return Value(isRGB(info(a))); });
    t.add("IsRGB24", "c", [](const Args& a, Environment&) { return Value(isRGB24(info(a))); });
    t.add("IsRGB32", "c", [](const Args& a, Environment&) { return Value(isRGB32(info(a))); });
    t.add("IsFieldBased", "c", [](const Args& a, Environment&) { return Value(isFieldBased(info(a))); });
    t.add("IsFrameBased", "c", [](const Args& a, Environment&) { return Value(!isFieldBased(info(a))); });
}

void registerScriptLoading(FunctionTable& t)
{
    t.add("Eval", "s[name]s", [](const Args& a, Environment& env) {
        return env.eval(a[0].asString(), a.stringAt(1, "Eval"));
    });
    // Files are imported in order, and the value of the last one is returned.
    t.add("Import", "s+", [](const Args& a, Environment& env) {
        Value result;
        for (const Value& path : a[0].asArray()) result = env.importFile(path.asString());
        return result;
    });
    // Both names share one body, which loads each path and returns an undefined Value.
    for (const char* name : {"LoadPlugin", "load_stdcall_plugin"}) {
        t.add(name, "s+", [](const Args& a, Environment& env) {
            for (const Value& path : a[0].asArray()) env.loadPlugin(path.asString());
            return Value();
        });
    }
}

} // namespace

// The four groups are added in this order.
void registerScriptFunctions(FunctionTable& table)
{
    registerValueFunctions(table);
    registerTextFunctions(table);
    registerClipProperties(table);
    registerScriptLoading(table);
}

} // namespace asif
