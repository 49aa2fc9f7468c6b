#pragma once
#include <stdexcept>
#include <string>

// Errors of the editor core. Every exception carries the message shown to the
// user; the user-interface layer shows the message of any exception that
// reaches it, except EAbort, which cancels an operation silently.
namespace velto {

// General error with a user-facing message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Silent abort: the user cancelled; nothing is shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Preset collection errors ("Duplicate preset id").
class EPresetError : public Exception {
public:
    using Exception::Exception;
};

// A value outside its domain (a preset id outside 0..255, a frame number
// outside the clip); message "Range check error".
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
    using Exception::Exception;
};

// Text that does not convert to a number, e.g. "'abc' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A project file that cannot be read, saved or accepted; carries the message
// to show (e.g. "Unknown project type. ..." or a save failure).
class EProjectFileError : public Exception {
public:
    using Exception::Exception;
};

} // namespace velto
