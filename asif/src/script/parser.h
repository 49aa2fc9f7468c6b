#pragma once
#include "script/ast.h"
#include "script/lexer.h"

#include <string>
#include <string_view>

namespace asif::script {

// Parses a whole script text; throws ParseError. Function definitions are
// collected in Program::functions (their unit is set to `unit`).
Program parse(std::string_view text, const std::string& unit);

} // namespace asif::script
