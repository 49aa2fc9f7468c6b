/*
 * Evaluates the script's arithmetic, unary and comparison operators on values that are already
 * computed, picking a rule from the operand types. Two ints stay int with 32-bit wraparound, any
 * other pair of numbers is computed as float, and strings concatenate or compare through their
 * toLower forms. Each case ends in a return or a call that does not come back, so no case falls
 * into the next. Clips get a result here only from the equality tests.
 */
#include "script/operators.h"
#include "core/error.h"
#include "core/function_table.h"

#include <climits>
#include <cstdint>

namespace asif::script {

namespace {

// Wraps the operator's symbol in single quotes for messages, e.g. Op::Mod gives '%'.
std::string quoted(Op op) { return std::string("'") + opSymbol(op) + "'"; }

// The message for arithmetic on values that are not numbers; being marked as never returning lets
// the Sub, Mul and Div cases end with it.
[[noreturn]] void needNumbers(Op op) { fail("Evaluate: operands of " + quoted(op) + " must both be numbers"); }

// Integer arithmetic wraps around like the classic engine's 32-bit ints.
int wrap(int64_t v) { return int(int32_t(uint32_t(uint64_t(v)))); }

} // namespace

Value applyBinary(Op op, const Value& a, const Value& b)
{
    // ints is tested before numbers, so two ints keep int arithmetic, while an int with a float
    // takes the float rule, e.g. 3 + 0.5 gives 3.5.
    const bool ints = a.isInt() && b.isInt();
    const bool numbers = a.isNumber() && b.isNumber();
    switch (op) {
    case Op::Add:
        // The sum is taken in 64 bits and then wrapped, e.g. 2147483647 + 1 gives -2147483648.
        if (ints) return Value(wrap(int64_t(a.asInt()) + b.asInt()));
        if (numbers) return Value(a.asFloat() + b.asFloat());
        if (a.isString() && b.isString()) {
            // Far beyond any real text; a doubling loop stops here instead of exhausting memory.
            constexpr size_t maxStringBytes = size_t(64) << 20;
            // The two sizes are checked before concatenating, so the text is refused before
            // anything is allocated; 64 << 20 is 67108864 bytes.
            if (a.asString().size() + b.asString().size() > maxStringBytes)
                fail("Evaluate: the string made by '+' would be longer than 64 MiB");
            return Value(a.asString() + b.asString());
        }
        // Clip operands also end here, since clip splicing is left to the evaluator.
        fail("Evaluate: operands of '+' must both be numbers, strings, or clips");
    // '++' is defined only for clips, so every value that reaches this function is refused.
    case Op::Splice: fail("Evaluate: operands of '++' must both be clips");
    case Op::Sub:
        if (ints) return Value(wrap(int64_t(a.asInt()) - b.asInt()));
        if (numbers) return Value(a.asFloat() - b.asFloat());
        needNumbers(op);
    case Op::Mul:
        if (ints) return Value(wrap(int64_t(a.asInt()) * b.asInt()));
        if (numbers) return Value(a.asFloat() * b.asFloat());
        needNumbers(op);
    case Op::Div:
        if (ints) {
            if (b.asInt() == 0) fail("Evaluate: division by zero");
            // Integer division truncates toward zero, e.g. 7 / -2 gives -3; INT_MIN / -1 is
            // 2147483648 in 64 bits and wraps back to INT_MIN.
            return Value(wrap(int64_t(a.asInt()) / b.asInt()));
        }
        if (numbers) return Value(a.asFloat() / b.asFloat());
        needNumbers(op);
    case Op::Mod:
        if (ints) {
            if (b.asInt() == 0) fail("Evaluate: division by zero in '%'");
            // The remainder is taken in 64 bits, so INT_MIN % -1 gives 0. Its sign follows the
            // dividend, e.g. -7 % 2 is -1, and floats have no remainder.
            return Value(int(int64_t(a.asInt()) % b.asInt()));
        }
        fail("Evaluate: operands of '%' must both be integers");
    default: break;
    }
    fail(std::string("Evaluate: ") + quoted(op) + " is not a binary operator");
}

Value applyUnary(Op op, const Value& v)
{
    switch (op) {
    case Op::Neg:
        // Negation is done in 64 bits and wrapped, so negating INT_MIN gives INT_MIN again.
        if (v.isInt()) return Value(wrap(-int64_t(v.asInt())));
        if (v.isFloat()) return Value(-v.asFloat());
        fail("Evaluate: operand of unary '-' must be a number");
    case Op::Plus:
        // Unary plus returns the operand unchanged, so an int stays an int.
        if (v.isNumber()) return v;
        fail("Evaluate: operand of unary '+' must be a number");
    case Op::Not:
        // Only booleans can be negated; numbers are not taken as truth values.
        if (v.isBool()) return Value(!v.asBool());
        fail("Evaluate: operand of '!' must be boolean (true/false)");
    default: break;
    }
    fail(std::string("Evaluate: ") + quoted(op) + " is not a unary operator");
}

bool applyComparison(Op op, const Value& a, const Value& b)
{
    // order and equal are kept apart because floats can be unordered: a NaN operand leaves order 0
    // and equal false, so == and every ordered test give false while != gives true.
    int order = 0; // <0, 0, >0 for ordered comparisons
    bool equal = false;
    if (a.isInt() && b.isInt()) {
        order = a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
        equal = order == 0;
    } else if (a.isNumber() && b.isNumber()) {
        float x = a.asFloat();
        float y = b.asFloat();
        order = x < y ? -1 : x > y ? 1 : 0;
        equal = x == y;
    } else if (a.isString() && b.isString()) {
        // Strings are ordered by std::string::compare on their toLower forms.
        order = toLower(a.asString()).compare(toLower(b.asString()));
        equal = order == 0;
    } else if (op == Op::Eq || op == Op::Ne) {
        if (a.isClip() && b.isClip())
            equal = a.asClip() == b.asClip();
        else if (a.isBool() && b.isBool())
            equal = a.asBool() == b.asBool();
        else
            fail("Evaluate: operands of " + quoted(op) + " must be comparable");
        // Returns here, because these types have no order for the switch below to use.
        return op == Op::Eq ? equal : !equal;
    } else {
        fail("Evaluate: operands of " + quoted(op) + " must both be numbers or strings");
    }
    switch (op) {
    case Op::Eq: return equal;
    case Op::Ne: return !equal;
    case Op::Lt: return order < 0 && !equal;
    case Op::Gt: return order > 0;
    // Le and Ge combine order with equal instead of negating Gt and Lt, so a NaN operand makes
    // both false.
    case Op::Le: return order < 0 || equal;
    case Op::Ge: return order > 0 || equal;
    default: break;
    }
    // Reached when an arithmetic or unary operator is passed in as a comparison.
    fail(std::string("Evaluate: ") + quoted(op) + " is not a comparison");
}

} // namespace asif::script
