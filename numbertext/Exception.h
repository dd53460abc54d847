#pragma once

#include <stdexcept>
#include <string>

namespace numbertext {

// The ordinary error family: every error that a handler may swallow or report derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// A text that does not read as a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Arithmetic faults are errors, never infinities or NaN in a field.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

} // namespace numbertext
