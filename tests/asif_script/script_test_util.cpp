/*
 * Shared helpers for the script tests. errorOf runs a text through Environment::eval and returns
 * the caught exception's what() text, or "" when nothing is thrown. previewWords splits a message
 * at spaces and control characters, treating a double-quoted stretch as one word. previewLine
 * wraps the engine text under an "Failed to invoke "Eval"" header and reads the number after the
 * first word "line". lineWordCount counts the words that are exactly "line".
 */
#include "script_test_util.h"

#include <charconv>

namespace script_test {

std::string errorOf(asif::Environment& env, const std::string& text, const std::string& unit)
{
    try {
        env.eval(text, unit);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::vector<std::string> previewWords(const std::string& message)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : message) {
        // The quote is toggled before the split test, so the quote characters themselves stay part
        // of the word.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || static_cast<unsigned char>(c) < 32)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            continue;
        }
        word.push_back(c);
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

int previewLine(const std::string& engineText)
{
    std::vector<std::string> words = previewWords("Failed to invoke \"Eval\"\r\n" + engineText);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != "line") continue;
        const std::string& w = words[i + 1];
        int value = 0;
        // The word after "line" ends with the closing parenthesis, as in "2)", so all but its last
        // character is parsed. Any other non-digit, or a one-character word leaving an empty
        // range, returns -1.
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size() - 1, value);
        if (ec != std::errc() || end != w.data() + w.size() - 1) return -1;
        return value;
    }
    return -1;
}

int lineWordCount(const std::string& text)
{
    int n = 0;
    for (const std::string& w : previewWords(text)) n += w == "line";
    return n;
}

} // namespace script_test
