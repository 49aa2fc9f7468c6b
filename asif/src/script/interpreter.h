#pragma once
#include "core/environment.h"

#include <string>
#include <string_view>

namespace asif {

// Parses and runs script text in the environment's current scope and returns
// the value of the text. Errors carry the location shapes of the engine:
//   "<message>\n(<unit>, line L)" while running a statement,
//   "<message>\n(<unit>, line L, column C)" for parse errors,
//   no suffix for Assert.
Value runScript(Environment& env, std::string_view text, const std::string& unit);

} // namespace asif
