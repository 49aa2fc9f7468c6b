#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace asif::script {

enum class TokenKind { Int, Float, String, Identifier, Symbol, Newline, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifier as written, symbol, or string contents
    int intValue = 0;
    float floatValue = 0.0f;
    int line = 1;    // where the token starts
    int column = 1;  // characters from the start of its text row, from 1
    int endLine = 1; // where it ends (strings may span rows)

    bool is(std::string_view symbol) const { return kind == TokenKind::Symbol && text == symbol; }
};

// A fault in the text, found while reading or parsing it.
struct ParseError : std::runtime_error {
    ParseError(const std::string& message, int line, int column)
        : std::runtime_error(message), line(line), column(column) {}
    int line;
    int column;
};

// Splits script text into tokens. Comments are dropped, continuation
// backslashes join rows, and a row break before "{" is dropped; the remaining
// row breaks become Newline tokens. The last token is End.
std::vector<Token> tokenize(std::string_view text);

} // namespace asif::script
