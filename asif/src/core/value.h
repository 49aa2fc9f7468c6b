/*
 * Holds one script value as a variant of undefined, clip, bool, int, float, string or array.
 * Constructors pick the alternative, the is-queries test it, and the as-accessors read it,
 * throwing std::bad_variant_access on the wrong type, except that asFloat also accepts an int.
 */
#pragma once
#include "core/clip.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace asif {

// A script value. Floats are single precision, as in the classic engine.
class Value {
public:
    using Array = std::vector<Value>;

    Value() = default;
    Value(ClipPtr c) : v_(std::move(c)) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(i) {}
    Value(float f) : v_(f) {}
    // Deleted so that passing a double fails to compile instead of silently picking an overload.
    Value(double) = delete; // say which precision you mean
    Value(std::string s) : v_(std::move(s)) {}
    // Without this overload, a string literal would convert to bool rather than std::string.
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}

    bool defined() const { return v_.index() != 0; }
    bool isClip() const { return std::holds_alternative<ClipPtr>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isInt() const { return std::holds_alternative<int>(v_); }
    bool isFloat() const { return std::holds_alternative<float>(v_); }
    bool isNumber() const { return isInt() || isFloat(); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isArray() const { return std::holds_alternative<Array>(v_); }

    const ClipPtr& asClip() const { return std::get<ClipPtr>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    int asInt() const { return std::get<int>(v_); }
    // An int reads as a float too, so number arguments accept either; ints beyond 2^24 lose
    // precision, 16777217 becoming 16777216.
    float asFloat() const { return isInt() ? float(std::get<int>(v_)) : std::get<float>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    const Array& asArray() const { return std::get<Array>(v_); }

    // "clip", "int", ... for messages
    const char* typeName() const;

private:
    std::variant<std::monostate, ClipPtr, bool, int, float, std::string, Array> v_;
};

} // namespace asif
