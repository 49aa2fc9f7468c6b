#pragma once
#include <new>
#include <stdexcept>
#include <string>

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
