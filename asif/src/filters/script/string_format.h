#pragma once
#include "core/value.h"

#include <string>

namespace asif {

// The text of String(value): bool -> true/false, int -> decimal, float -> "%f".
std::string valueToString(const Value& v);

// String(value, format): a number printed with a C format holding exactly one
// numeric conversion (%f, %.3f, %5d, %x, ...). Other formats are rejected, so
// a script can never make the engine read arguments that were not passed.
std::string formatNumber(const Value& v, const std::string& format);

} // namespace asif
