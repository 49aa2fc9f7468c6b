#pragma once
#include "core/environment.h"

#include <string>
#include <vector>

namespace script_test {

// Runs text through Eval with the given unit name and returns the error text,
// or "" when it succeeds.
std::string errorOf(asif::Environment& env, const std::string& text, const std::string& unit = "Eval");

// The words of a message as the editor's preview splits them: at spaces and
// control characters, a double-quoted stretch being one word.
std::vector<std::string> previewWords(const std::string& message);

// The line number the preview reads from an "Eval" failure (the engine text
// wrapped as the binding does); -1 when it finds none.
int previewLine(const std::string& engineText);

// How many words of the text are exactly "line".
int lineWordCount(const std::string& text);

} // namespace script_test
