#pragma once

#include "calc/Exception.h"
#include "calc/Extended.h"

#include <cmath>

// The arithmetic of the calculation: each operation in the extended format, rounded to nearest,
// and the three faults that end a command at the operation that caused them. Operands are never
// NaN (the operation that would have made one has already thrown), so a finite result proves
// that nothing went wrong and only a non-finite one needs a closer look.
namespace vorn::checked {

[[noreturn]] void ThrowInvalidOp();
[[noreturn]] void ThrowZeroDivide();
[[noreturn]] void ThrowOverflow();

inline bool IsFinite(Extended x) {
    return std::isfinite(x);
}

inline Extended Add(Extended a, Extended b) {
    const Extended r = a + b;
    if (!IsFinite(r)) [[unlikely]] {
        if (std::isnan(r)) {
            ThrowInvalidOp(); // inf + (-inf)
        }
        if (IsFinite(a) && IsFinite(b)) {
            ThrowOverflow();
        }
    }
    return r;
}

inline Extended Sub(Extended a, Extended b) {
    return Add(a, -b);
}

inline Extended Mul(Extended a, Extended b) {
    const Extended r = a * b;
    if (!IsFinite(r)) [[unlikely]] {
        if (std::isnan(r)) {
            ThrowInvalidOp(); // 0 * inf
        }
        if (IsFinite(a) && IsFinite(b)) {
            ThrowOverflow();
        }
    }
    return r;
}

inline Extended Div(Extended a, Extended b) {
    const Extended r = a / b;
    if (!IsFinite(r)) [[unlikely]] {
        if (std::isnan(r)) {
            ThrowInvalidOp(); // 0/0 or inf/inf
        }
        if (IsFinite(a)) {
            if (b == 0) {
                ThrowZeroDivide();
            }
            ThrowOverflow();
        }
        // inf / finite (zero included) is inf without a fault
    }
    return r;
}

// Rounds to double where a value is stored or handed on as a double. A finite value whose
// rounding exceeds the double range overflows; an infinity is stored as it is; results below
// the normal range become subnormal or zero without notice.
inline double Store(Extended x) {
    const double r = static_cast<double>(x);
    if (std::isinf(r) && IsFinite(x)) [[unlikely]] {
        ThrowOverflow();
    }
    return r;
}

// Ordered comparisons: a NaN operand is an invalid operation.
inline bool LessOrEqual(Extended a, Extended b) {
    if (std::isnan(a) || std::isnan(b)) [[unlikely]] {
        ThrowInvalidOp();
    }
    return a <= b;
}

inline bool Greater(Extended a, Extended b) {
    return !LessOrEqual(a, b);
}

inline bool GreaterOrEqual(Extended a, Extended b) {
    return LessOrEqual(b, a);
}

} // namespace vorn::checked
