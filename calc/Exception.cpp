/*
 * Binds each floating-point fault to its fixed message, so throwing one needs no text.
 */
#include "calc/Exception.h"

#include "calc/Messages.h"

namespace vorn {

EInvalidOp::EInvalidOp() : EMathError(messages::InvalidOperation) {}
EZeroDivide::EZeroDivide() : EMathError(messages::ZeroDivide) {}
EOverflow::EOverflow() : EMathError(messages::Overflow) {}

} // namespace vorn
