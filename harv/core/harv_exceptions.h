#pragma once
// The collector's errors. Each carries the message shown to the user.
#include <stdexcept>
#include <string>

class EHarvException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EHarvTaskException : public EHarvException {
public:
    using EHarvException::EHarvException;
};
class EHarvPluginException : public EHarvException {
public:
    using EHarvException::EHarvException;
};

// A text that is not the number it should be ("'x' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A frame number outside the table it indexes.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
