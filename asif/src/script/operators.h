#pragma once
#include "core/value.h"
#include "script/ast.h"

namespace asif::script {

// Operators on non-clip values, with the engine's type rules. Clip "+" and
// "++" are splices, handled by the evaluator.
Value applyBinary(Op op, const Value& a, const Value& b);
Value applyUnary(Op op, const Value& v);
bool applyComparison(Op op, const Value& a, const Value& b);

} // namespace asif::script
