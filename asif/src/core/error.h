#pragma once
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace asif {

// An engine error; the text is what the user sees (script location suffixes
// are added by the interpreter, see ScriptError).
class AsifError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by Assert: carries no location suffix.
class AssertError : public AsifError {
public:
    using AsifError::AsifError;
};

// An error that already carries its "(unit, line L)" suffix; it crosses
// function-call statements unchanged.
class LocatedError : public AsifError {
public:
    using AsifError::AsifError;
};

[[noreturn]] inline void fail(const std::string& message) { throw AsifError(message); }

// Text from the input as an error message may repeat it: at most about 100
// bytes (whole UTF-8 characters), control characters shown as '?', "..." when cut.
inline std::string echoed(std::string_view text)
{
    constexpr size_t kept = 100;
    std::string out;
    size_t end = text.size();
    if (end > kept) {
        end = kept;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    for (size_t i = 0; i < end; ++i) out += static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F ? '?' : text[i];
    if (end < text.size()) out += "...";
    return out;
}

// The text a user sees for any exception: an engine error's own text, and a
// plain sentence instead of the standard library's names for its failures.
inline std::string messageOf(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "Out of memory: the script or one of its filters needs more memory than the system can give";
    if (dynamic_cast<const std::length_error*>(&e))
        return "Out of memory: a value grew larger than the engine can hold";
    return e.what();
}

} // namespace asif
