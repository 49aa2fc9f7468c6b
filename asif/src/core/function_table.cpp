/*
 * Parses classic parameter strings into Parameter lists, binds written arguments to them, and
 * keeps registered functions under lower-case names, several per name in registration order.
 * Table-declared options are appended to the leading string as "[name]type", with their range
 * error text made once at registration. Args reads bound values back by position or by
 * case-insensitive name.
 */
#include "core/function_table.h"
#include "core/error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <unordered_map>

namespace asif {

std::string toLower(std::string_view s)
{
    std::string r(s);
    // Casting to unsigned char first keeps std::tolower defined for bytes above 127.
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<Parameter> parseParameterString(std::string_view s)
{
    std::vector<Parameter> params;
    size_t i = 0;
    // Trace of "c[cycle]i[ovr]s": c is required, then cycle of type i and ovr of type s, both
    // optional; "i+" would be one array needing at least one int.
    while (i < s.size()) {
        Parameter p;
        if (s[i] == '[') {
            size_t close = s.find(']', i);
            // A malformed string throws std::logic_error, not AsifError.
            if (close == std::string_view::npos) throw std::logic_error("bad parameter string");
            p.name = std::string(s.substr(i + 1, close - i - 1));
            p.optional = true;
            i = close + 1;
        }
        if (i >= s.size()) throw std::logic_error("bad parameter string");
        // Any character is taken as the type code; codes that matchesType does not know accept
        // every value, like '.'.
        p.type = s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '*')) {
            p.array = true;
            p.allowEmpty = s[i] == '*';
            ++i;
        }
        params.push_back(std::move(p));
    }
    return params;
}

namespace {

bool matchesType(char type, const Value& v)
{
    switch (type) {
    case 'c': return v.isClip();
    case 'i': return v.isInt();
    // f also takes ints, which convert turns into float: 3 binds as 3.0.
    case 'f': return v.isNumber();
    case 'b': return v.isBool();
    case 's': return v.isString();
    default: return true; // '.' takes any value, undefined included
    }
}

Value convert(char type, const Value& v)
{
    if (type == 'f' && v.isInt()) return Value(float(v.asInt()));
    return v;
}

} // namespace

bool bindArguments(const std::vector<Parameter>& params, const std::vector<Argument>& args, std::vector<Value>& out)
{
    // Every slot starts undefined, which Args reads as not given.
    out.assign(params.size(), Value());
    std::vector<bool> filled(params.size(), false);
    size_t p = 0;
    size_t a = 0;
    // Positional arguments fill parameters in order.
    for (; a < args.size() && args[a].name.empty(); ++a) {
        if (p >= params.size()) return false;
        const Parameter& param = params[p];
        if (param.array) {
            Value::Array items;
            // An array takes consecutive positional arguments as long as they match its type; the
            // first that does not goes on to the next parameter. "ci+" with (clip, 1, 2, 3) binds
            // [1, 2, 3].
            while (a < args.size() && args[a].name.empty() && matchesType(param.type, args[a].value)) {
                items.push_back(convert(param.type, args[a].value));
                ++a;
            }
            if (items.empty() && !param.allowEmpty) return false;
            out[p] = Value(std::move(items));
            filled[p] = true;
            ++p;
            --a; // the loop increments
            continue;
        }
        // An undefined value for an optional parameter means "not given".
        if (param.optional && !args[a].value.defined()) {
            ++p;
            continue;
        }
        if (!matchesType(param.type, args[a].value)) return false;
        out[p] = convert(param.type, args[a].value);
        filled[p] = true;
        ++p;
    }
    // Named arguments fill optional parameters of that name (looked up by
    // name, so that binding stays linear in the number of arguments).
    std::unordered_map<std::string, size_t> optionalByName;
    // Only optional parameters can be reached by name, and the map is built only when named
    // arguments follow.
    if (a < args.size())
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].optional) optionalByName.emplace(toLower(params[i].name), i);
    for (; a < args.size(); ++a) {
        if (args[a].name.empty()) return false; // positional after named
        auto found = optionalByName.find(toLower(args[a].name));
        if (found == optionalByName.end()) return false;
        const size_t idx = found->second;
        const Parameter& param = params[idx];
        // Naming a parameter twice, or naming one already filled by position, fails the bind.
        if (filled[idx]) return false;
        if (!args[a].value.defined()) continue; // not given
        if (!matchesType(param.type, args[a].value)) return false;
        out[idx] = convert(param.type, args[a].value);
        filled[idx] = true;
    }
    // A required parameter left unfilled fails the bind, except an x* array, which becomes empty.
    for (size_t i = 0; i < params.size(); ++i) {
        if (filled[i] || params[i].optional) continue;
        if (params[i].array && params[i].allowEmpty) {
            out[i] = Value(Value::Array{});
            continue;
        }
        return false;
    }
    return true;
}

const Value& Args::get(std::string_view name) const
{
    static const Value undefined;
    // The first case-insensitive match wins; indices beyond either list are never read.
    for (size_t i = 0; i < params_->size() && i < values_.size(); ++i)
        if (equalsNoCase((*params_)[i].name, name)) return values_[i];
    return undefined;
}

int Args::getInt(std::string_view name, int def) const
{
    const Value& v = get(name);
    return v.defined() ? v.asInt() : def;
}

float Args::getFloat(std::string_view name, float def) const
{
    const Value& v = get(name);
    return v.defined() ? v.asFloat() : def;
}

bool Args::getBool(std::string_view name, bool def) const
{
    const Value& v = get(name);
    return v.defined() ? v.asBool() : def;
}

std::string Args::getString(std::string_view name, const std::string& def) const
{
    const Value& v = get(name);
    return v.defined() ? v.asString() : def;
}

ClipPtr Args::getClip(std::string_view name) const
{
    const Value& v = get(name);
    // Returns null also when the value is not a clip.
    return v.isClip() ? v.asClip() : nullptr;
}

std::string rangeError(std::string_view function, const OptionInfo& option)
{
    const OptionRange& r = *option.range;
    if (!r.error.empty()) return r.error;
    const bool whole = option.type == 'i';
    auto number = [whole](double v) {
        // Whole-number options print truncated to an integer.
        if (whole) return std::to_string(static_cast<long long>(v));
        std::ostringstream text;
        text << v;
        return text.str();
    };
    std::string allowed;
    if (std::isinf(r.high)) {
        allowed = "at least " + number(r.low);
    } else if (whole && r.high - r.low < 4) {
        for (double v = r.low; v <= r.high; ++v)
            allowed += (v == r.low ? "" : v == r.high ? " or " : ", ") + number(v);
    } else {
        // Uses default stream formatting, e.g. "0.5 to 2".
        allowed = number(r.low) + " to " + number(r.high);
    }
    return std::string(function) + ": " + option.name + " must be " + allowed;
}

void FunctionTable::add(std::string_view name, std::string_view params, NativeFunction fn)
{
    // The original spelling is kept for messages; the key is lower-case, and a repeated name adds
    // another definition.
    functions_[toLower(name)].push_back(FunctionDef{std::string(name), parseParameterString(params), std::move(fn), {}});
}

void FunctionTable::add(std::string_view name, std::string_view leading, std::vector<OptionInfo> options,
                        NativeFunction fn)
{
    std::string params(leading);
    for (OptionInfo& o : options) {
        params += "[" + o.name + "]" + o.type;
        // Made once here; rangeError returns a table's own text unchanged.
        if (o.range) o.range->error = rangeError(name, o);
    }
    functions_[toLower(name)].push_back(
        FunctionDef{std::string(name), parseParameterString(params), std::move(fn), std::move(options)});
}

std::vector<std::string> FunctionTable::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : functions_) names.push_back(entry.first);
    return names;
}

void FunctionTable::replace(std::string_view name, std::vector<Parameter> params, NativeFunction fn)
{
    // operator[] creates the entry when the name is new.
    auto& defs = functions_[toLower(name)];
    defs.clear();
    defs.push_back(FunctionDef{std::string(name), std::move(params), std::move(fn), {}});
}

const std::vector<FunctionDef>* FunctionTable::find(std::string_view name) const
{
    auto it = functions_.find(toLower(name));
    return it == functions_.end() ? nullptr : &it->second;
}

} // namespace asif
