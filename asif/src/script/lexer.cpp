/*
 * Turns script text into tokens in two passes. Reader scans the bytes into a raw stream that holds
 * a Newline token for each row break and a final End token, and records each token's starting row
 * and column and its last row. joinRows then applies the continuation rules. Blanks and comments
 * are dropped during the scan. Errors are ParseErrors that carry the row and column of the
 * offending token or of the comment's opening. tokenize strips a leading UTF-8 byte-order mark
 * before scanning.
 */
#include "script/lexer.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace asif::script {

namespace {

// The casts to unsigned char keep bytes at 0x80 and above from reaching the classification
// functions as negative values.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the well-formed UTF-8 sequence of a non-ASCII character at the
// start of text, 0 when the bytes are not one.
size_t utf8SequenceLength(std::string_view text)
{
    // Callers pass a non-empty view, so reading the lead byte is always in range.
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t cp = 0;
    // The lead byte gives the sequence length and the top bits of the code point. Lead bytes C0
    // and C1 are excluded because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07;
    else return 0;
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by length, this holds the smallest code point each length may encode. It rejects
    // overlong forms, such as E0 80 80, which decodes to 0, below 0x800. Surrogates and values
    // past 0x10FFFF are rejected too.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

class Reader {
public:
    explicit Reader(std::string_view text) : src_(text) {}

    std::vector<Token> readAll()
    {
        std::vector<Token> tokens;
        while (true) {
            skipBlanksAndComments();
            Token t = startToken();
            // The End token keeps the row and column where the text ran out.
            if (pos_ >= src_.size()) {
                t.kind = TokenKind::End;
                tokens.push_back(t);
                return tokens;
            }
            char c = src_[pos_];
            // Each CR or LF byte becomes its own Newline token. CR LF therefore gives two tokens,
            // but step counts the row only once.
            if (c == '\n' || c == '\r') {
                t.kind = TokenKind::Newline;
                step();
                tokens.push_back(t);
                continue;
            }
            // ".5" starts a number; a "." not followed by a digit is read as a symbol.
            if (isDigit(c) || (c == '.' && isDigit(peekAt(1))))
                readNumber(t);
            else if (c == '$')
                readHex(t);
            else if (c == '"')
                readString(t);
            else if (isIdentStart(c))
                readIdentifier(t);
            else
                readSymbol(t);
            // Taken after the token is read, so a string that spans rows records the row where it
            // ends.
            t.endLine = line_;
            tokens.push_back(std::move(t));
        }
    }

private:
    char peekAt(size_t ahead) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }

    // Moves one byte on, counting row breaks (CR LF counts once).
    void step()
    {
        // A row break resets the column count to the position just after the break.
        char c = src_[pos_++];
        if (c == '\n' || (c == '\r' && (pos_ >= src_.size() || src_[pos_] != '\n'))) {
            ++line_;
            columnOffset_ = pos_;
            column_ = 1;
        }
    }

    // Column of the current position, counting UTF-8 sequences as one character.
    int column()
    {
        // Counts lazily from columnOffset_ to pos_ and skips UTF-8 continuation bytes. The two
        // bytes of "é" therefore advance the column by one.
        for (; columnOffset_ < pos_; ++columnOffset_)
            if ((static_cast<unsigned char>(src_[columnOffset_]) & 0xC0) != 0x80) ++column_;
        return column_;
    }

    Token startToken()
    {
        Token t;
        t.line = line_;
        t.endLine = line_;
        t.column = column();
        return t;
    }

    [[noreturn]] void fail(const std::string& message, int line, int column) const
    {
        throw ParseError("Script error: " + message, line, column);
    }

    void skipBlanksAndComments()
    {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            // Row breaks are not skipped here, because they are tokens.
            if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') ++pos_;
            } else if (c == '/' && peekAt(1) == '*') {
                skipBlockComment();
            } else if (c == '[' && peekAt(1) == '*') {
                skipNestedComment();
            } else if (c == '*' && peekAt(1) == '/') {
                fail("'*/' without an opening '/*'", line_, column());
            } else {
                return;
            }
        }
    }

    void skipBlockComment()
    {
        int line = line_;
        int col = column();
        pos_ += 2;
        while (pos_ < src_.size()) {
            if (src_[pos_] == '*' && peekAt(1) == '/') {
                pos_ += 2;
                return;
            }
            step();
        }
        fail("unterminated comment: '/*' is never closed", line, col);
    }

    void skipNestedComment()
    {
        int line = line_;
        int col = column();
        pos_ += 2;
        // "[*" comments nest. "[* a [* b *] c *]" ends only at the second "*]".
        int depth = 1;
        while (pos_ < src_.size()) {
            if (src_[pos_] == '[' && peekAt(1) == '*') {
                ++depth;
                pos_ += 2;
            } else if (src_[pos_] == '*' && peekAt(1) == ']') {
                pos_ += 2;
                if (--depth == 0) return;
            } else {
                step();
            }
        }
        fail("unterminated comment: '[*' is never closed", line, col);
    }

    void readNumber(Token& t)
    {
        size_t start = pos_;
        while (isDigit(peekAt(0))) ++pos_;
        bool isFloat = false;
        // "3." is a float, "3.Name" is a method call on 3.
        if (peekAt(0) == '.' && !isIdentStart(peekAt(1))) {
            isFloat = true;
            ++pos_;
            while (isDigit(peekAt(0))) ++pos_;
        }
        std::string_view digits = src_.substr(start, pos_ - start);
        if (!isFloat) {
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (ec == std::errc() && end == digits.data() + digits.size() && v <= 2147483647u) {
                t.kind = TokenKind::Int;
                t.intValue = int(v);
                return;
            }
        }
        // Floats, and decimal integers too large for 32 bits.
        std::string text(digits);
        // A bare point is padded with a zero on its open side: ".5" becomes "0.5" and "3." becomes
        // "3.0".
        if (text.front() == '.') text.insert(text.begin(), '0');
        if (text.back() == '.') text.push_back('0');
        float f = 0.0f;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
        // Also catches values too large for float, such as a very long run of integer digits.
        if (ec != std::errc() || end != text.data() + text.size()) fail("number out of range", t.line, t.column);
        t.kind = TokenKind::Float;
        t.floatValue = f;
    }

    void readHex(Token& t)
    {
        ++pos_;
        size_t start = pos_;
        while (std::isxdigit(static_cast<unsigned char>(peekAt(0)))) ++pos_;
        std::string_view digits = src_.substr(start, pos_ - start);
        if (digits.empty()) fail("'$' must be followed by hexadecimal digits", t.line, t.column);
        // At most eight digits fit in 32 bits. The unsigned value is then taken as a signed int,
        // so $FFFFFFFF gives -1.
        if (digits.size() > 8) fail("hexadecimal number out of range", t.line, t.column);
        uint32_t v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        t.kind = TokenKind::Int;
        t.intValue = int32_t(v);
    }

    void readString(Token& t)
    {
        t.kind = TokenKind::String;
        // A string opened with three quotes ends only at the next three quotes; otherwise it ends
        // at the next quote. There are no escapes, and step counts any rows the string spans.
        bool triple = peekAt(1) == '"' && peekAt(2) == '"';
        pos_ += triple ? 3 : 1;
        size_t start = pos_;
        while (pos_ < src_.size()) {
            if (src_[pos_] == '"' && (!triple || (peekAt(1) == '"' && peekAt(2) == '"'))) {
                t.text = std::string(src_.substr(start, pos_ - start));
                pos_ += triple ? 3 : 1;
                return;
            }
            step();
        }
        fail("unterminated string", t.line, t.column);
    }

    // What stands at the current position where no token may start: a
    // printable character as itself, anything else by its byte value.
    std::string describeUnexpected() const
    {
        const auto byte = static_cast<unsigned char>(src_[pos_]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        // NUL is named separately, since it cannot be shown as a character.
        if (byte == 0) return std::string("unexpected NUL byte (") + hex + ")";
        if (byte < 0x80) {
            if (std::isprint(byte)) return std::string("unexpected character '") + char(byte) + "'";
            return std::string("unexpected control character ") + hex;
        }
        // A well-formed non-ASCII character is shown whole. Otherwise only the first byte is
        // reported, in hex.
        const size_t length = utf8SequenceLength(src_.substr(pos_));
        if (length == 0) return std::string("invalid UTF-8: unexpected byte ") + hex;
        return "unexpected character '" + std::string(src_.substr(pos_, length)) + "'";
    }

    void readIdentifier(Token& t)
    {
        size_t start = pos_;
        while (isIdentChar(peekAt(0))) ++pos_;
        t.kind = TokenKind::Identifier;
        t.text = std::string(src_.substr(start, pos_ - start));
    }

    void readSymbol(Token& t)
    {
        // Two-character symbols are tried first, so "<=" is not read as "<" followed by "=".
        static const char* const twoChar[] = {"++", "==", "!=", "<>", "<=", ">=", "&&", "||"};
        t.kind = TokenKind::Symbol;
        for (const char* s : twoChar) {
            if (src_[pos_] == s[0] && peekAt(1) == s[1]) {
                t.text = s;
                pos_ += 2;
                return;
            }
        }
        char c = src_[pos_];
        static const std::string_view single = "+-*/%<>!?:.,(){}=\\";
        // Every other byte that cannot start a token fails at this point, with describeUnexpected
        // naming it.
        if (single.find(c) == std::string_view::npos) fail(describeUnexpected(), t.line, t.column);
        t.text = std::string(1, c);
        ++pos_;
    }

    // A view of the caller's text, which must outlive the Reader.
    std::string_view src_;
    size_t pos_ = 0;
    int line_ = 1;
    // Position up to which column_ has already counted characters on the current row.
    size_t columnOffset_ = 0;
    int column_ = 1;
};

// Applies the continuation rules to the raw token stream.
std::vector<Token> joinRows(std::vector<Token>& raw)
{
    // raw[i + 1] is always valid below, because the stream ends with End and End is never "\".
    std::vector<Token> out;
    out.reserve(raw.size());
    auto dropTrailingNewlines = [&] {
        while (!out.empty() && out.back().kind == TokenKind::Newline) out.pop_back();
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        Token& t = raw[i];
        if (t.is("\\")) {
            // "\" at the start of a row drops the Newlines already emitted, joining this row to
            // the one before. At the end of a row it skips the Newlines after it. Anywhere else it
            // is an error.
            bool startsRow = i == 0 || raw[i - 1].kind == TokenKind::Newline;
            bool endsRow = raw[i + 1].kind == TokenKind::Newline || raw[i + 1].kind == TokenKind::End;
            if (startsRow) {
                dropTrailingNewlines(); // joins this row to the previous one
            } else if (endsRow) {
                while (raw[i + 1].kind == TokenKind::Newline) ++i; // joins the next row to this one
            } else {
                throw ParseError("Script error: '\\' may only stand at the start or end of a text row", t.line,
                                 t.column);
            }
            continue;
        }
        // A "{" drops the Newlines before it, so a brace on its own row attaches to the row above.
        if (t.is("{")) dropTrailingNewlines();
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

std::vector<Token> tokenize(std::string_view text)
{
    // A UTF-8 byte-order mark is not part of the script.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The row and column of each token count from the text after the byte-order mark has been
    // removed.
    std::vector<Token> raw = Reader(text).readAll();
    return joinRows(raw);
}

} // namespace asif::script
