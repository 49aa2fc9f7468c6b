#include "script/interpreter.h"
#include "core/error.h"
#include "script/evaluator.h"
#include "script/parser.h"

namespace asif {

Value runScript(Environment& env, std::string_view text, const std::string& unit)
{
    script::NestingLimit limit;
    script::Program program;
    try {
        program = script::parse(text, unit);
    } catch (const script::ParseError& e) {
        throw LocatedError(std::string(e.what()) + "\n(" + unit + ", line " + std::to_string(e.line) + ", column " +
                           std::to_string(e.column) + ")");
    }
    // Functions exist before any statement runs; a new definition replaces the old one.
    for (const auto& function : program.functions) script::defineFunction(env, function);
    return script::Evaluator(env, unit).runBlock(program.statements).value;
}

} // namespace asif
