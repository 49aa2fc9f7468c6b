#pragma once
#include "core/function_table.h"
#include "core/value.h"

#include <memory>
#include <string>
#include <vector>

namespace asif::script {

enum class Op {
    Add, Splice, Sub, Mul, Div, Mod,  // binary arithmetic ("++" is Splice)
    Eq, Ne, Lt, Gt, Le, Ge,           // comparisons
    Neg, Not, Plus,                   // unary
};

const char* opSymbol(Op op);

enum class ExprKind {
    Literal,
    Variable, // a bare identifier: variable, else a call without arguments
    Call,     // F(args) or a method call a.F(args) / a.F
    Unary,
    Binary,  // a chain of one level, left to right: a + b - c ...
    Compare, // a chain a < b <= c ...
    And,     // a && b && ...
    Or,      // a || b || ...
    Ternary,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    ExprKind kind = ExprKind::Literal;
    Value literal;
    std::string name;                  // variable or function name as written
    std::vector<ExprPtr> operands;     // children; for a method call the object comes first
    std::vector<std::string> argNames; // Call: one per operand, empty when positional
    std::vector<Op> ops;               // Unary: one; Binary/Compare: one between each pair
    bool method = false;               // Call written as a.F: no implicit last
    int depth = 1;                     // height of the tree below, to bound recursion
};

enum class StmtKind { Expression, Assign, GlobalAssign, Return, Try };

struct Statement {
    StmtKind kind = StmtKind::Expression;
    std::string name;                // assignment target or catch variable, lower case
    ExprPtr expr;                    // Expression, Assign, GlobalAssign, Return
    std::vector<Statement> body;     // Try: the guarded block
    std::vector<Statement> handler;  // Try: the catch block
    int endLine = 1;                 // row of the statement's last token
};

// A script function; registered while the text is parsed.
struct FunctionDecl {
    std::string name;
    std::vector<Parameter> params; // names as written
    std::vector<Statement> body;
    std::string unit; // where it was defined, for error locations
};

struct Program {
    std::vector<Statement> statements;
    std::vector<std::shared_ptr<const FunctionDecl>> functions; // in text order
};

} // namespace asif::script
