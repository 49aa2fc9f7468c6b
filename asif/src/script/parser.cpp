/*
 * Turns script text into a Program by recursive descent over the tokens from tokenize. Statements
 * are separated by Newline tokens, and function definitions are gathered into Program::functions
 * wherever they appear. Expressions are parsed by precedence from the ternary down to primaries.
 * One Parser holds the tokens, a cursor that stops on the final End token, and the end row of the
 * last token consumed, which each statement records. Work is bounded by a nesting counter for
 * blocks, ternaries and prefix operators, and by a tree depth checked whenever a child is
 * attached.
 */
#include "script/parser.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace asif::script {

// Maps an operator back to its written symbol for messages. Sub and Neg both give "-", Add and
// Plus both give "+", and Ne gives "!=" even when written "<>"; "?" covers any other value.
const char* opSymbol(Op op)
{
    switch (op) {
    case Op::Add: return "+";
    case Op::Splice: return "++";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Eq: return "==";
    case Op::Ne: return "!=";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Neg: return "-";
    case Op::Not: return "!";
    case Op::Plus: return "+";
    }
    return "?";
}

namespace {

// Bounds on nesting, so that no text can exhaust the stack.
constexpr int maxParseNesting = 200;
// maxTreeDepth is larger than maxParseNesting because method chains like c.f.g.h deepen the tree
// without recursion in the parser, so only this bound stops them.
constexpr int maxTreeDepth = 1000;

class Parser {
public:
    // unit_ holds a reference, so the unit string must outlive the Parser; parse() meets this by
    // using the Parser only as a temporary.
    Parser(std::vector<Token> tokens, const std::string& unit) : tokens_(std::move(tokens)), unit_(unit) {}

    Program parseProgram()
    {
        Program program;
        program.statements = parseStatements(false, program);
        return program;
    }

private:
    const Token& peek(size_t ahead = 0) const
    {
        // Clamping to the last token means looking past the end yields End, which the lexer places
        // last.
        size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }
    const Token& next()
    {
        const Token& t = tokens_[pos_];
        // The cursor stops on the final End token, so further next() calls keep returning End
        // instead of running off the vector.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        // Recording endLine here lets parseStatement stamp each statement with the row its last
        // token ends on, which is later than its start when a string spans rows.
        lastEndLine_ = t.endLine;
        return t;
    }
    bool atKeyword(std::string_view word, size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        // Keywords are ordinary Identifier tokens matched with equalsNoCase, so they are not
        // reserved; a name counts as a keyword only in the shapes parseStatement checks.
        return t.kind == TokenKind::Identifier && equalsNoCase(t.text, word);
    }

    [[noreturn]] void failAt(const Token& t, const std::string& message) const
    {
        throw ParseError("Script error: " + message, t.line, t.column);
    }
    [[noreturn]] void syntaxError() const { failAt(peek(), "syntax error"); }

    void expect(std::string_view symbol)
    {
        if (!peek().is(symbol)) failAt(peek(), "expected '" + std::string(symbol) + "'");
        next();
    }
    std::string expectIdentifier()
    {
        if (peek().kind != TokenKind::Identifier) failAt(peek(), "expected a name");
        return next().text;
    }

    // --- statements ---

    std::vector<Statement> parseStatements(bool inBlock, Program& program)
    {
        // Blank rows are skipped before each statement, so empty lines cost nothing.
        std::vector<Statement> statements;
        while (true) {
            while (peek().kind == TokenKind::Newline) next();
            // End inside a block means a '{' was never closed; at top level it finishes the
            // program.
            if (peek().kind == TokenKind::End) {
                if (inBlock) failAt(peek(), "missing '}' at the end of the text");
                return statements;
            }
            // The '}' is left in place for parseBlock's expect to consume.
            if (peek().is("}")) {
                if (!inBlock) failAt(peek(), "'}' without a matching '{'");
                return statements;
            }
            parseStatement(statements, program);
            // After a statement the next token must end it: a Newline, End, or the closing '}' of
            // a block. So 'a = 1 b = 2' on one row is a syntax error at b.
            const Token& t = peek();
            if (t.kind == TokenKind::Newline)
                next();
            else if (t.kind != TokenKind::End && !(inBlock && t.is("}")))
                syntaxError();
        }
    }

    void parseStatement(std::vector<Statement>& out, Program& program)
    {
        // A definition goes into program.functions and adds nothing to out, even inside a block. A
        // 'function' not followed by a name falls through to the other forms.
        Statement s;
        if (atKeyword("function") && peek(1).kind == TokenKind::Identifier) {
            parseFunction(program);
            return;
        }
        if (atKeyword("global") && peek(1).kind == TokenKind::Identifier) {
            next();
            s.kind = StmtKind::GlobalAssign;
            // Assigned names are stored lower-cased, so Foo = 1 and foo = 1 set the same name.
            s.name = toLower(next().text);
            expect("=");
            s.expr = parseExpression();
        } else if (atKeyword("return")) {
            next();
            s.kind = StmtKind::Return;
            s.expr = parseExpression();
        } else if (atKeyword("try") && peek(1).is("{")) {
            next();
            s.kind = StmtKind::Try;
            s.body = parseBlock(program);
            while (peek().kind == TokenKind::Newline) next();
            // Row breaks between the try block's '}' and 'catch' are skipped just above.
            if (!atKeyword("catch")) failAt(peek(), "expected 'catch' after the 'try' block");
            next();
            expect("(");
            // The catch name is lower-cased like any other assigned name.
            s.name = toLower(expectIdentifier());
            expect(")");
            s.handler = parseBlock(program);
        } else if (peek().kind == TokenKind::Identifier && peek(1).is("=")) {
            s.kind = StmtKind::Assign;
            s.name = toLower(next().text);
            next();
            s.expr = parseExpression();
        } else {
            s.kind = StmtKind::Expression;
            s.expr = parseExpression();
        }
        // Read after the whole statement has been consumed, so it is the end row of the
        // statement's last token.
        s.endLine = lastEndLine_;
        out.push_back(std::move(s));
    }

    std::vector<Statement> parseBlock(Program& program)
    {
        // Blocks count against the same limit as expressions; the guard gives its level back on
        // return or when a ParseError unwinds through it.
        NestingGuard guard(*this, "blocks nested too deeply");
        expect("{");
        std::vector<Statement> body = parseStatements(true, program);
        expect("}");
        return body;
    }

    void parseFunction(Program& program)
    {
        next(); // "function"
        auto decl = std::make_shared<FunctionDecl>();
        // The function name is kept as written, while parameter names are checked for duplicates
        // in lower case.
        decl->name = next().text;
        decl->unit = unit_;
        expect("(");
        bool optionalSeen = false;
        std::unordered_set<std::string> names; // lower case
        // An immediate ')' gives a function with no parameters; otherwise parameters are read
        // until no comma follows.
        if (!peek().is(")")) {
            while (true) {
                decl->params.push_back(parseParameter(optionalSeen, names));
                if (!peek().is(",")) break;
                next();
            }
        }
        expect(")");
        // The body is parsed into the same program, so functions defined inside it are collected
        // beside this one.
        decl->body = parseBlock(program);
        program.functions.push_back(std::move(decl));
    }

    Parameter parseParameter(bool& optionalSeen, std::unordered_set<std::string>& earlier)
    {
        Parameter p;
        // A leading type word is recognised only when a name or a string follows it, e.g. 'int x'
        // or 'clip "c"'; a lone x is a name with no type.
        const Token& first = peek();
        const Token& second = peek(1);
        if (first.kind == TokenKind::Identifier &&
            (second.kind == TokenKind::Identifier || second.kind == TokenKind::String)) {
            p.type = typeCode(first);
            next();
        }
        const Token& nameToken = peek();
        // A string in the name position makes the parameter optional, e.g. 'int "n"'; after one,
        // every later parameter must be a string too.
        if (nameToken.kind == TokenKind::String) {
            p.optional = true;
            optionalSeen = true;
        } else if (nameToken.kind == TokenKind::Identifier) {
            if (optionalSeen) failAt(nameToken, "an optional parameter cannot be followed by a required one");
        } else {
            failAt(nameToken, "expected a parameter name");
        }
        p.name = nameToken.text;
        // A parameter written as an empty string is refused.
        if (p.name.empty()) failAt(nameToken, "expected a parameter name");
        // Duplicates are found on lower-cased names, so 'a, A' is refused.
        if (!earlier.insert(toLower(p.name)).second)
            failAt(nameToken, "parameter \"" + p.name + "\" is given twice");
        next();
        return p;
    }

    char typeCode(const Token& t) const
    {
        // The type word is lower-cased before matching, and failAt does not return for an unknown
        // word, so no return is needed after it.
        std::string w = toLower(t.text);
        if (w == "clip") return 'c';
        if (w == "int") return 'i';
        if (w == "float") return 'f';
        if (w == "string") return 's';
        if (w == "bool") return 'b';
        if (w == "val") return '.';
        failAt(t, "unknown parameter type \"" + t.text + "\"");
    }

    // --- expressions ---

    // Blocks and expressions share one bound, as both recurse.
    struct NestingGuard {
        NestingGuard(Parser& p, const char* message = "expression nested too deeply") : parser(p)
        {
            // The counter is raised before the test, so the 201st live guard fails.
            if (++parser.nesting_ > maxParseNesting) parser.failAt(parser.peek(), message);
        }
        ~NestingGuard() { --parser.nesting_; }
        Parser& parser;
    };

    static ExprPtr makeNode(ExprKind kind)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        return e;
    }

    // Adds a child, keeping the tree height bounded.
    void addOperand(Expr& parent, ExprPtr child, const Token& at)
    {
        // The parent's depth becomes one more than its deepest child; past maxTreeDepth the text
        // is refused at the operator token.
        parent.depth = std::max(parent.depth, child->depth + 1);
        if (parent.depth > maxTreeDepth) failAt(at, "expression too long");
        parent.operands.push_back(std::move(child));
    }

    ExprPtr parseExpression() { return parseTernary(); }

    ExprPtr parseTernary()
    {
        // Parentheses, call arguments and ternary branches all come back to the top of the grammar
        // through here, so this guard stops nesting made with them.
        NestingGuard guard(*this);
        ExprPtr cond = parseOr();
        if (!peek().is("?")) return cond;
        const Token& at = next();
        auto e = makeNode(ExprKind::Ternary);
        addOperand(*e, std::move(cond), at);
        // Both branches recurse into parseTernary, so 'a ? b : c ? d : e' groups as 'a ? b : (c ?
        // d : e)'; the operands are condition, then, else.
        addOperand(*e, parseTernary(), at);
        expect(":");
        addOperand(*e, parseTernary(), at);
        return e;
    }

    // A run of one left-associative operator level becomes one node with
    // all its operands, so that long chains (a splice of thousands of
    // sections) add no depth.
    ExprPtr parseOr()
    {
        ExprPtr first = parseAnd();
        if (!peek().is("||")) return first;
        // 'a || b || c' becomes one Or node with three operands.
        auto e = makeNode(ExprKind::Or);
        addOperand(*e, std::move(first), peek());
        while (peek().is("||")) {
            const Token& at = next();
            addOperand(*e, parseAnd(), at);
        }
        return e;
    }

    ExprPtr parseAnd()
    {
        ExprPtr first = parseComparison();
        if (!peek().is("&&")) return first;
        auto e = makeNode(ExprKind::And);
        addOperand(*e, std::move(first), peek());
        while (peek().is("&&")) {
            const Token& at = next();
            addOperand(*e, parseComparison(), at);
        }
        return e;
    }

    // '<>' is a second spelling of Ne.
    bool comparisonOp(Op& op) const
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Symbol) return false;
        if (t.text == "==") op = Op::Eq;
        else if (t.text == "!=" || t.text == "<>") op = Op::Ne;
        else if (t.text == "<") op = Op::Lt;
        else if (t.text == ">") op = Op::Gt;
        else if (t.text == "<=") op = Op::Le;
        else if (t.text == ">=") op = Op::Ge;
        else return false;
        return true;
    }

    ExprPtr parseComparison()
    {
        ExprPtr first = parseAdditive();
        Op op;
        if (!comparisonOp(op)) return first;
        // A chain such as 'a < b <= c' makes one Compare node with operands a, b, c and ops Lt,
        // Le, so ops has one entry fewer than operands.
        auto e = makeNode(ExprKind::Compare);
        addOperand(*e, std::move(first), peek());
        while (comparisonOp(op)) {
            const Token& at = next();
            e->ops.push_back(op);
            addOperand(*e, parseAdditive(), at);
        }
        return e;
    }

    // Adds operands to a Binary node (made on the first operator) while the
    // next token is an operator of this level.
    template <typename OperatorOf, typename ParseOperand>
    ExprPtr parseBinaryChain(ExprPtr first, OperatorOf operatorOf, ParseOperand parseOperand)
    {
        ExprPtr chain;
        Op op;
        while (operatorOf(peek(), op)) {
            const Token& at = next();
            // The node is made only at the first operator, so a lone operand comes back unchanged,
            // and 'a + b - c' gives operands a, b, c with ops Add, Sub.
            if (!chain) {
                chain = makeNode(ExprKind::Binary);
                addOperand(*chain, std::move(first), at);
            }
            chain->ops.push_back(op);
            addOperand(*chain, parseOperand(), at);
        }
        return chain ? std::move(chain) : std::move(first);
    }

    ExprPtr parseAdditive()
    {
        auto additive = [](const Token& t, Op& op) {
            // '+', '-' and '++' share this level, so '++' binds like '+'.
            if (t.is("+")) op = Op::Add;
            else if (t.is("-")) op = Op::Sub;
            else if (t.is("++")) op = Op::Splice;
            else return false;
            return true;
        };
        return parseBinaryChain(parseMultiplicative(), additive, [this] { return parseMultiplicative(); });
    }

    ExprPtr parseMultiplicative()
    {
        auto multiplicative = [](const Token& t, Op& op) {
            if (t.is("*")) op = Op::Mul;
            else if (t.is("/")) op = Op::Div;
            else if (t.is("%")) op = Op::Mod;
            else return false;
            return true;
        };
        // Prefix operators sit below this level, so '-a * b' negates a before multiplying.
        return parseBinaryChain(parseUnary(), multiplicative, [this] { return parseUnary(); });
    }

    ExprPtr parseUnary()
    {
        Op op;
        if (peek().is("-")) op = Op::Neg;
        else if (peek().is("!")) op = Op::Not;
        else if (peek().is("+")) op = Op::Plus;
        else return parsePostfix();
        // The guard is taken only when a prefix operator is present, because each one recurses:
        // '--x' builds two nested Unary nodes. The operand is a postfix expression, so '-c.f'
        // negates c.f.
        NestingGuard guard(*this);
        const Token& at = next();
        auto e = makeNode(ExprKind::Unary);
        e->ops.push_back(op);
        addOperand(*e, parseUnary(), at);
        return e;
    }

    ExprPtr parsePostfix()
    {
        ExprPtr object = parsePrimary();
        while (peek().is(".")) {
            const Token& at = next();
            // Each '.name' wraps the expression so far as the object of a method Call, so 'c.f.g'
            // calls g on c.f; without parentheses 'c.f' is a call with no arguments.
            auto call = makeNode(ExprKind::Call);
            call->name = expectIdentifier();
            call->method = true;
            // An empty name is pushed for the object operand so that argNames stays aligned by
            // index with operands.
            call->argNames.emplace_back();
            addOperand(*call, std::move(object), at);
            if (peek().is("(")) parseArguments(*call);
            object = std::move(call);
        }
        return object;
    }

    void parseArguments(Expr& call)
    {
        expect("(");
        if (!peek().is(")")) {
            while (true) {
                const Token& at = peek();
                std::string name;
                // 'name = expr' gives a named argument, with the name kept as written; a
                // positional argument gets an empty name.
                if (at.kind == TokenKind::Identifier && peek(1).is("=")) {
                    name = next().text;
                    next();
                }
                call.argNames.push_back(std::move(name));
                addOperand(call, parseExpression(), at);
                if (!peek().is(",")) break;
                next();
            }
        }
        expect(")");
    }

    ExprPtr parsePrimary()
    {
        const Token& t = peek();
        // Literals are consumed before the switch; t stays valid after next() because tokens_ is
        // never changed once the Parser exists.
        if (t.kind == TokenKind::Int || t.kind == TokenKind::Float || t.kind == TokenKind::String) next();
        switch (t.kind) {
        case TokenKind::Int: {
            auto e = makeNode(ExprKind::Literal);
            e->literal = Value(t.intValue);
            return e;
        }
        case TokenKind::Float: {
            auto e = makeNode(ExprKind::Literal);
            e->literal = Value(t.floatValue);
            return e;
        }
        case TokenKind::String: {
            auto e = makeNode(ExprKind::Literal);
            e->literal = Value(t.text);
            return e;
        }
        // A name directly followed by '(' is a function call; otherwise it is a variable
        // reference.
        case TokenKind::Identifier: {
            next();
            if (peek().is("(")) {
                auto e = makeNode(ExprKind::Call);
                e->name = t.text;
                parseArguments(*e);
                return e;
            }
            auto e = makeNode(ExprKind::Variable);
            e->name = t.text;
            return e;
        }
        default: break;
        }
        // Parentheses make no node of their own, so they add no tree depth; parseTernary's guard
        // counts their nesting.
        if (t.is("(")) {
            next();
            ExprPtr inner = parseExpression();
            expect(")");
            return inner;
        }
        syntaxError();
    }

    std::vector<Token> tokens_;
    const std::string& unit_;
    // pos_ indexes tokens_, and next() never moves it past the last token.
    size_t pos_ = 0;
    int lastEndLine_ = 1;
    // The number of NestingGuard objects currently alive.
    int nesting_ = 0;
};

} // namespace

Program parse(std::string_view text, const std::string& unit)
{
    // tokenize runs over the whole text first, so faults it finds while reading surface before any
    // parsing.
    return Parser(tokenize(text), unit).parseProgram();
}

} // namespace asif::script
