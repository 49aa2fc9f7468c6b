#pragma once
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

} // namespace asif
