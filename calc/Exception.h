#pragma once

#include <exception>
#include <string>

namespace vorn {

// The family of failures a command can end with. Each carries the message the user sees;
// the command handler (window or command line) catches them at its boundary and shows it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that is not a number.
class EConvertError : public Exception {
    using Exception::Exception;
};

// Floating-point faults: invalid operation, division of a non-zero value by zero, overflow.
class EMathError : public Exception {
    using Exception::Exception;
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp();
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide();
};
class EOverflow : public EMathError {
public:
    EOverflow();
};

// A silent end of a command, such as a sweep the user cancelled: shown to nobody.
class EAbort : public Exception {
public:
    EAbort() : Exception("") {}
};

} // namespace vorn
