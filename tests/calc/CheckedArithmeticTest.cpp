/*
 * Checks which operands make the checked extended-precision operations raise a fault, which pass
 * quietly, and how Store rounds to double. Each table row holds an operation as a lambda; FaultOf
 * runs it and turns a thrown exception into a Fault value to compare with the expected one. The
 * other two tests compare results exactly, so they need a long double with a 64-bit significand
 * and a wider exponent range than double.
 */
#include "calc/CheckedArithmetic.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vorn {
namespace {

using namespace checked;

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
constexpr Extended Max = std::numeric_limits<Extended>::max();

enum class Fault { None, InvalidOp, ZeroDivide, Overflow };

// Turns a throw into a value that a table can hold. An exception of another type is not caught
// here and fails the calling test.
Fault FaultOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EInvalidOp&) {
        return Fault::InvalidOp;
    } catch (const EZeroDivide&) {
        return Fault::ZeroDivide;
    } catch (const EOverflow&) {
        return Fault::Overflow;
    }
    return Fault::None;
}

struct Case {
    const char* name;
    std::function<void()> operation;
    Fault expected;
};

TEST(CheckedArithmetic, FaultsAreRaisedWhereTheFloatingPointUnitWouldTrap) {
    // The numerator decides how a division by zero ends: 0/0 is invalid, 1/0 is a zero divide and
    // inf/0 raises nothing. 1e308L * 10 is still finite in the extended format, so the overflow in
    // that row comes from Store alone.
    const Case cases[] = {
        {"0/0", [] { Div(0, 0); }, Fault::InvalidOp},
        {"-0/0", [] { Div(-0.0L, 0); }, Fault::InvalidOp},
        {"inf/inf", [] { Div(Inf, -Inf); }, Fault::InvalidOp},
        {"inf-inf", [] { Sub(Inf, Inf); }, Fault::InvalidOp},
        {"inf+-inf", [] { Add(-Inf, Inf); }, Fault::InvalidOp},
        {"0*inf", [] { Mul(0, Inf); }, Fault::InvalidOp},
        {"NaN compared", [] { LessOrEqual(std::numeric_limits<Extended>::quiet_NaN(), 1); },
         Fault::InvalidOp},
        {"1/0", [] { Div(1, 0); }, Fault::ZeroDivide},
        {"-1/-0", [] { Div(-1, -0.0L); }, Fault::ZeroDivide},
        {"extended product overflow", [] { Mul(Max, 2); }, Fault::Overflow},
        {"extended sum overflow", [] { Add(Max, Max); }, Fault::Overflow},
        {"extended quotient overflow", [] { Div(Max, 0.5L); }, Fault::Overflow},
        {"store beyond double", [] { Store(1e308L * 10); }, Fault::Overflow},
        {"store of a negative beyond double", [] { Store(-1e309L); }, Fault::Overflow},
        // Quiet cases: infinities flow on, underflow and rounding to the largest double are fine.
        {"inf/0", [] { Div(Inf, 0); }, Fault::None},
        {"1/inf", [] { Div(1, Inf); }, Fault::None},
        {"inf*2", [] { Mul(Inf, 2); }, Fault::None},
        {"inf+1", [] { Add(Inf, 1); }, Fault::None},
        {"store inf", [] { Store(-Inf); }, Fault::None},
        {"store below the double range", [] { Store(1e-400L); }, Fault::None},
        {"store rounding down to the largest double",
         [] { Store(Extended{std::numeric_limits<double>::max()} * (1 + 0x1p-60L)); }, Fault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaultOf(c.operation), c.expected);
    }
}

TEST(CheckedArithmetic, IntermediatesKeepTheExtendedRangeAndPrecision) {
    // 1e300 * 1e300 / 1e300 would overflow in double; in the extended format it is exact enough.
    EXPECT_EQ(Store(Div(Mul(1e300, 1e300), 1e300)), 1e300);
    // (1 + 2^-60) - 1 is lost in double but kept with a 64-bit significand.
    EXPECT_EQ(Sub(Add(1, 0x1p-60L), 1), 0x1p-60L);
}

TEST(CheckedArithmetic, StoreRoundsToNearestEven) {
    // Doubles just above 1 are 2^-52 apart, so 2^-53 is exactly half a step. 3 * 2^-53 is one and
    // a half steps, midway between 1 + 2^-52 and 1 + 2^-51, and the latter has the even
    // significand.
    EXPECT_EQ(Store(1 + 0x1p-53L), 1.0);                    // tie, to even
    EXPECT_EQ(Store(1 + 0x1p-53L + 0x1p-60L), 1 + 0x1p-52); // above the tie
    EXPECT_EQ(Store(1 + 3 * 0x1p-53L), 1 + 0x1p-51);        // tie, to even upwards
}

} // namespace
} // namespace vorn
