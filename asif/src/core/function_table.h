#pragma once
#include "core/value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asif {

class Environment;

// One argument of a call as written: positional when name is empty.
struct Argument {
    std::string name;
    Value value;
};

// A parameter of a signature, parsed from a classic parameter string such as
// "ci[pad]b" or "c[cycle]i[ovr]s": type code c i f b s . with + or * for a
// trailing array; a [name] prefix makes the parameter optional and nameable.
struct Parameter {
    std::string name;  // empty for unnamed parameters
    char type = '.';
    bool optional = false;
    bool array = false;     // x+ or x*
    bool allowEmpty = false; // x*
};

// The bound arguments of a call, one slot per parameter (undefined when not given).
class Args {
public:
    Args(const std::vector<Parameter>* params, std::vector<Value> values, std::string function = {})
        : params_(params), values_(std::move(values)), function_(std::move(function)) {}

    // The name the called function is registered under (the start of its errors).
    const std::string& function() const { return function_; }

    size_t size() const { return values_.size(); }
    const Value& operator[](size_t i) const { return values_[i]; }
    bool defined(size_t i) const { return i < values_.size() && values_[i].defined(); }

    // By parameter name (case-insensitive); undefined when absent.
    const Value& get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).defined(); }

    const ClipPtr& clip(size_t i) const { return values_[i].asClip(); }
    int intAt(size_t i, int def) const { return defined(i) ? values_[i].asInt() : def; }
    float floatAt(size_t i, float def) const { return defined(i) ? values_[i].asFloat() : def; }
    bool boolAt(size_t i, bool def) const { return defined(i) ? values_[i].asBool() : def; }
    std::string stringAt(size_t i, const std::string& def) const { return defined(i) ? values_[i].asString() : def; }

    int getInt(std::string_view name, int def) const;
    float getFloat(std::string_view name, float def) const;
    bool getBool(std::string_view name, bool def) const;
    std::string getString(std::string_view name, const std::string& def) const;
    ClipPtr getClip(std::string_view name) const; // null when absent

    const std::vector<Value>& values() const { return values_; }

private:
    const std::vector<Parameter>* params_;
    std::vector<Value> values_;
    std::string function_;
};

using NativeFunction = std::function<Value(const Args& args, Environment& env)>;

// The values a numeric argument may take. The error for a value outside them
// is made from the function's and the argument's names and the bounds
// (rangeError); a table gives its own text only where that wording differs.
struct OptionRange {
    OptionRange(double low, double high, std::string error = {})
        : low(low), high(high), error(std::move(error)) {}
    double low;
    double high;
    std::string error; // empty: the made one
};

// A declared argument as seen from outside (see core/options.h).
struct OptionInfo {
    std::string name;
    char type = '.'; // parameter type code
    bool ignored = false; // accepted for compatibility, no effect
    std::optional<OptionRange> range; // registered functions carry its error text
};

// "F: name must be ...": at most four whole values are listed ("0, 1 or 2"),
// more are a span ("0 to 255"), a range without a high end "at least" its low
// one; the range's own text instead when it has one.
std::string rangeError(std::string_view function, const OptionInfo& option);

struct FunctionDef {
    std::string name;
    std::vector<Parameter> params;
    NativeFunction call;
    std::vector<OptionInfo> options; // the declared arguments, when the function has a table
};

std::vector<Parameter> parseParameterString(std::string_view params);

// Binds written arguments to a signature; false when they do not match.
bool bindArguments(const std::vector<Parameter>& params, const std::vector<Argument>& args,
                   std::vector<Value>& out);

// Functions by lower-case name; several registrations of one name are tried in order.
class FunctionTable {
public:
    void add(std::string_view name, std::string_view params, NativeFunction fn);
    // A function whose arguments after `leading` are declared in a table.
    void add(std::string_view name, std::string_view leading, std::vector<OptionInfo> options, NativeFunction fn);
    // Replaces every earlier definition of the name (script functions).
    void replace(std::string_view name, std::vector<Parameter> params, NativeFunction fn);
    const std::vector<FunctionDef>* find(std::string_view name) const;
    bool exists(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const; // lower-case

private:
    std::map<std::string, std::vector<FunctionDef>, std::less<>> functions_;
};

std::string toLower(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace asif
