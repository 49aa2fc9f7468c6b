/*
 * Runs parsed statements and expressions in an Environment. runBlock walks the statements and
 * attaches locations to errors. runStatement stores results in the current scope or in globals,
 * and keeps "last" up to date. evaluate dispatches on the expression kind. Two thread-local
 * counters bound recursion: NestingLimit counts script function calls and script texts, and
 * EvaluationDepthGuard counts each evaluate call. Both restore their count in the destructor, so
 * an exception leaves the counts balanced. defineFunction wraps a FunctionDecl as an environment
 * function that runs its body in a fresh scope through its own Evaluator.
 */
#include "script/evaluator.h"
#include "core/error.h"
#include "script/operators.h"

namespace asif::script {

namespace {

// Kept per thread, so evaluations on separate threads do not add to each other's count.
constexpr int maxNesting = 400;
thread_local int nesting = 0;

// Bounds the recursion of expression evaluation on this thread across
// function calls (each expression alone is bounded by the parser).
constexpr int maxEvaluationDepth = 4000;
thread_local int evaluationDepth = 0;

class EvaluationDepthGuard {
public:
    EvaluationDepthGuard()
    {
        if (evaluationDepth >= maxEvaluationDepth)
            fail("Script error: expressions and function calls nested too deeply");
        // Counted only after the check passes, so the destructor never undoes a count that was
        // refused.
        ++evaluationDepth;
    }
    ~EvaluationDepthGuard() { --evaluationDepth; }
    EvaluationDepthGuard(const EvaluationDepthGuard&) = delete;
    EvaluationDepthGuard& operator=(const EvaluationDepthGuard&) = delete;
};

// Pops the scope on destruction, so a function's scope leaves the environment even when its body
// throws.
class ScopeGuard {
public:
    ScopeGuard(Environment& env, Scope& scope) : env_(env) { env_.pushScope(scope); }
    ~ScopeGuard() { env_.popScope(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Environment& env_;
};

bool requireBool(const Value& v, const char* op)
{
    if (!v.isBool()) fail(std::string("Evaluate: operands of '") + op + "' must be boolean (true/false)");
    return v.asBool();
}

} // namespace

NestingLimit::NestingLimit()
{
    if (nesting >= maxNesting) fail("Script error: too many nested function calls or Eval texts");
    ++nesting;
}

NestingLimit::~NestingLimit() { --nesting; }

Evaluator::Outcome Evaluator::runBlock(const std::vector<Statement>& block)
{
    Outcome out;
    for (const Statement& s : block) {
        // An error from a statement gets "(unit, line L)" with the row of the statement's last
        // token. A LocatedError passes through unchanged, so the innermost statement's location
        // wins over the callers'. An AssertError never gets a location.
        try {
            runStatement(s, out);
        } catch (const AssertError&) {
            throw;
        } catch (const LocatedError&) {
            throw; // located by the innermost statement
        } catch (const std::exception& e) {
            throw LocatedError(messageOf(e) + "\n(" + unit_ + ", line " + std::to_string(s.endLine) + ")");
        }
        // out.returned stays set in the returned Outcome, so a return inside a Try block also ends
        // the enclosing block.
        if (out.returned) break;
    }
    return out;
}

void Evaluator::runStatement(const Statement& s, Outcome& out)
{
    switch (s.kind) {
    case StmtKind::Expression: {
        Value v = evaluate(*s.expr);
        // Only an expression statement whose value is a clip updates last. Assignments never do.
        if (v.isClip()) env_.currentScope().vars["last"] = v;
        out.value = std::move(v);
        return;
    }
    case StmtKind::Assign: {
        Value v = evaluate(*s.expr);
        env_.currentScope().vars[s.name] = std::move(v);
        // A block that ends in an assignment therefore yields an undefined Value.
        out.value = Value();
        return;
    }
    case StmtKind::GlobalAssign: {
        Value v = evaluate(*s.expr);
        env_.globals().vars[s.name] = std::move(v);
        out.value = Value();
        return;
    }
    case StmtKind::Return:
        out.value = evaluate(*s.expr);
        out.returned = true;
        return;
    case StmtKind::Try:
        try {
            out = runBlock(s.body);
        } catch (const std::exception& e) {
            // The message is stored in the current scope, so the catch variable stays visible
            // after the try. An error from the body has already been located by the inner
            // runBlock, so the stored message carries that suffix.
            env_.currentScope().vars[s.name] = Value(messageOf(e));
            out = runBlock(s.handler);
        }
        return;
    }
}

Value Evaluator::currentLast() const
{
    const Value* v = env_.findVariable("last");
    return v ? *v : Value();
}

Value Evaluator::evaluate(const Expr& e)
{
    EvaluationDepthGuard guard;
    switch (e.kind) {
    case ExprKind::Literal: return e.literal;
    case ExprKind::Variable: return evaluateVariable(e);
    case ExprKind::Call: return evaluateCall(e);
    case ExprKind::Unary: return applyUnary(e.ops[0], evaluate(*e.operands[0]));
    case ExprKind::Binary: return evaluateBinary(e);
    // Compares each neighbouring pair from left to right and stops at the first false; later
    // operands are not evaluated. For example, 1 < 3 < 2 checks 1 < 3, which is true, then 3 < 2,
    // which is false, so the result is false.
    case ExprKind::Compare: {
        Value left = evaluate(*e.operands[0]);
        for (size_t i = 0; i < e.ops.size(); ++i) {
            Value right = evaluate(*e.operands[i + 1]);
            if (!applyComparison(e.ops[i], left, right)) return Value(false);
            left = std::move(right);
        }
        return Value(true);
    }
    case ExprKind::And:
        // Short-circuits. Only the operands actually reached are evaluated and checked for being
        // boolean.
        for (const ExprPtr& operand : e.operands)
            if (!requireBool(evaluate(*operand), "&&")) return Value(false);
        return Value(true);
    case ExprKind::Or:
        for (const ExprPtr& operand : e.operands)
            if (requireBool(evaluate(*operand), "||")) return Value(true);
        return Value(false);
    case ExprKind::Ternary: {
        Value cond = evaluate(*e.operands[0]);
        if (!cond.isBool()) fail("Evaluate: left of '?' must be boolean (true/false)");
        return evaluate(*e.operands[cond.asBool() ? 1 : 2]);
    }
    }
    // Reached only for a kind value outside the enumerators handled above.
    fail("Evaluate: unknown expression");
}

// Looks up a variable first, then the predefined last in any case, then a function called with no
// arguments and last offered as its implicit argument.
Value Evaluator::evaluateVariable(const Expr& e)
{
    if (const Value* v = env_.findVariable(e.name)) return *v;
    if (equalsNoCase(e.name, "last")) return Value(); // predefined, starts undefined
    if (!env_.functionExists(e.name)) fail("I don't know what \"" + echoed(e.name) + "\" means");
    // A call without arguments, else with last.
    Value last = currentLast();
    return env_.call(e.name, {}, &last);
}

Value Evaluator::evaluateCall(const Expr& e)
{
    std::vector<Argument> args;
    args.reserve(e.operands.size());
    // argNames has one entry per operand. For a method call, operand 0 is the object and becomes
    // the first argument, and no implicit last is passed.
    for (size_t i = 0; i < e.operands.size(); ++i) args.push_back(Argument{e.argNames[i], evaluate(*e.operands[i])});
    if (e.method) return env_.call(e.name, args);
    Value last = currentLast();
    return env_.call(e.name, args, &last);
}

Value Evaluator::evaluateBinary(const Expr& e)
{
    // Example: for clips a ++ b ++ c + d, the run grows to [a, b, c] under Splice. The change to
    // Add flushes it as AlignedSplice(a, b, c), and the result then starts a new run with d that
    // ends as UnalignedSplice.
    Value a = evaluate(*e.operands[0]);
    // Clips joined by one splice operator are spliced in one call, which is
    // the same as splicing them two at a time but takes linear time.
    std::vector<Argument> run;
    Op runOp = Op::Add;
    auto splice = [&] {
        if (!run.empty()) a = env_.call(runOp == Op::Add ? "UnalignedSplice" : "AlignedSplice", run);
        run.clear();
    };
    for (size_t i = 0; i < e.ops.size(); ++i) {
        Value b = evaluate(*e.operands[i + 1]);
        const Op op = e.ops[i];
        if (!run.empty() && op != runOp) splice();
        // A non-clip operand, or an operator other than + or ++, first flushes the pending run.
        // This keeps the evaluation strictly left to right, so clip + 1 goes to applyBinary with
        // the spliced clip.
        if ((!run.empty() || a.isClip()) && b.isClip() && (op == Op::Add || op == Op::Splice)) {
            if (run.empty()) run.push_back({"", a});
            runOp = op;
            run.push_back({"", std::move(b)});
        } else {
            splice();
            a = applyBinary(op, a, b);
        }
    }
    splice();
    return a;
}

void defineFunction(Environment& env, std::shared_ptr<const FunctionDecl> decl)
{
    std::string name = decl->name;
    std::vector<Parameter> params = decl->params;
    env.defineScriptFunction(name, std::move(params), [decl](const Args& args, Environment& env) -> Value {
        // Holds the body even if the function is redefined while it runs.
        std::shared_ptr<const FunctionDecl> function = decl;
        Scope scope;
        // Set before the parameters, so a parameter named last replaces it.
        scope.vars["last"] = Value(); // last starts undefined in a body
        for (size_t i = 0; i < function->params.size(); ++i)
            scope.vars[toLower(function->params[i].name)] = args[i];
        // Declared before the ScopeGuard, so the scope is popped before the nesting count drops.
        NestingLimit limit;
        ScopeGuard guard(env, scope);
        return Evaluator(env, function->unit).runBlock(function->body).value;
    });
}

} // namespace asif::script
