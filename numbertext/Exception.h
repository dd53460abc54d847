#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace numbertext {

// The ordinary error family: every error that a handler may swallow or report derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message), m_message(std::make_shared<const std::string>(message))
    {}
    // The whole message; what() stops at a NUL byte that a pasted text may carry.
    const std::string& message() const { return *m_message; }

private:
    // Shared, so that copying an exception cannot throw.
    std::shared_ptr<const std::string> m_message;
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
