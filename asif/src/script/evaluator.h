#pragma once
#include "core/environment.h"
#include "script/ast.h"

#include <memory>
#include <string>
#include <vector>

namespace asif::script {

// Runs parsed statements in the environment's current scope. Errors of a
// statement leave with its location "(unit, line L)" unless they already
// carry one or come from Assert.
class Evaluator {
public:
    Evaluator(Environment& env, const std::string& unit) : env_(env), unit_(unit) {}

    struct Outcome {
        Value value;           // of the return, else of the last statement
        bool returned = false; // a return ended the block
    };
    Outcome runBlock(const std::vector<Statement>& block);

private:
    void runStatement(const Statement& s, Outcome& out);
    Value evaluate(const Expr& e);
    Value evaluateVariable(const Expr& e);
    Value evaluateCall(const Expr& e);
    Value evaluateBinary(const Expr& e);
    Value currentLast() const;

    Environment& env_;
    const std::string& unit_;
};

// Registers a script function in the environment, replacing earlier ones.
void defineFunction(Environment& env, std::shared_ptr<const FunctionDecl> decl);

// Bounds nested script function calls and script texts (Eval, Import) on
// this thread, so that runaway recursion fails instead of crashing.
class NestingLimit {
public:
    NestingLimit();
    ~NestingLimit();
    NestingLimit(const NestingLimit&) = delete;
    NestingLimit& operator=(const NestingLimit&) = delete;
};

} // namespace asif::script
