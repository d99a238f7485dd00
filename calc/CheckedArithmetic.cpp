/*
 * Raises the three arithmetic faults for the inline operations of the header.
 */
#include "calc/CheckedArithmetic.h"

namespace vorn::checked {

void ThrowInvalidOp() {
    throw EInvalidOp();
}
void ThrowZeroDivide() {
    throw EZeroDivide();
}
void ThrowOverflow() {
    throw EOverflow();
}

} // namespace vorn::checked
