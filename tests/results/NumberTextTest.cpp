#include "results/NumberText.h"

#include "calc/DecimalSeparator.h"
#include "results/PowersOfTen.h"
#include "tests/results/NumberTextForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    double value;
    const char* text;
};

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double QuietNaN = std::numeric_limits<double>::quiet_NaN();

const Case DotCases[] = {
    {"1e13", 1e13, "10000000000000"},
    {"0.8", 0.8, "0.8"},
    {"1e8", 1e8, "100000000"},
    {"200", 200, "200"},
    {"0.1", 0.1, "0.1"},
    {"0.30000000000000004", 0.30000000000000004, "0.3"},
    {"one third", 1.0 / 3, "0.333333333333333"},
    {"two thirds", 2.0 / 3, "0.666666666666667"},
    {"1.602e-19", 1.602e-19, "1.602E-19"},
    {"-1.602e-19", -1.602e-19, "-1.602E-19"},
    {"123456789012345678", 123456789012345678.0, "1.23456789012346E17"},
    {"0.0001", 0.0001, "0.0001"},
    {"0.001234", 0.001234, "0.001234"},
    {"0.00001", 0.00001, "1E-5"},
    {"0.000001", 0.000001, "1E-6"},
    {"9.99999999999999e-5", 9.99999999999999e-5, "9.99999999999999E-5"},
    // Rounds up to 10^-4 and is therefore written in fixed-point form.
    {"0.00009999999999999995", 0.00009999999999999995, "0.0001"},
    {"2.5e-10", 2.5e-10, "2.5E-10"},
    {"3.999999999999999", 3.999999999999999, "4"},
    {"12345678901234.5", 12345678901234.5, "12345678901234.5"},
    {"123456789012345.6", 123456789012345.6, "123456789012346"},
    // A 16th digit of exactly 5 rounds away from zero, not to the even neighbour.
    {"723836746138470.5", 723836746138470.5, "723836746138471"},
    // Exactly 606.91962540758549948...: scaled by 10^15 in the extended format it becomes
    // ...499.5, which rounds to ...500, so D16 = 5 and the last digit rounds up.
    {"606.9196254075855", 606.9196254075855, "606.919625407586"},
    {"1e14", 1e14, "100000000000000"},
    {"1e15", 1e15, "1E15"},
    // Rounds up to 10^15 and is therefore written in exponent form.
    {"999999999999999.5", 999999999999999.5, "1E15"},
    {"1e21", 1e21, "1E21"},
    {"-1e20", -1e20, "-1E20"},
    {"-0.5", -0.5, "-0.5"},
    {"largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
    {"smallest double", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    {"0", 0.0, "0"},
    {"-0", -0.0, "0"},
    {"+INF", Infinity, "INF"},
    {"-INF", -Infinity, "-INF"},
    {"quiet NaN", QuietNaN, "NAN"},
    {"negative quiet NaN", -QuietNaN, "NAN"},
    {"signalling NaN", std::numeric_limits<double>::signaling_NaN(), "NAN"},
    {"NaN with payload", std::bit_cast<double>(std::uint64_t{0xFFF0'0000'0000'0001}), "NAN"},
};

const Case CommaCases[] = {
    {"0.8", 0.8, "0,8"},
    {"1.602e-19", 1.602e-19, "1,602E-19"},
    {"200", 200, "200"},
    {"1e15", 1e15, "1E15"},
};

// Magnitudes in [2^-877, 1e-264) and [2^-681, 1e-205), where the exponent estimate 19728/65536
// x e2 lands one decade too high, and their neighbours just outside. Expected texts from an
// exact rational evaluation of the same rounding steps.
const Case EstimateTooLargeCases[] = {
    {"2^-877", 0x1p-877, "9.9241610332961E-265"},
    {"just below 2^-877", std::nextafter(0x1p-877, 0.0), "9.92416103329609E-265"},
    {"9.95e-265", 9.95e-265, "9.95E-265"},
    {"9.96543210987654e-265", 9.96543210987654e-265, "9.96543210987654E-265"},
    {"9.99999999999999e-265", 9.99999999999999e-265, "9.99999999999999E-265"},
    {"just below 1e-264", std::nextafter(1e-264, 0.0), "1E-264"},
    {"1e-264", 1e-264, "1E-264"},
    {"2^-681", 0x1p-681, "9.96719495109757E-206"},
    {"9.98e-206", 9.98e-206, "9.98E-206"},
    {"-9.98765432109876e-206", -9.98765432109876e-206, "-9.98765432109876E-206"},
    {"just below 1e-205", std::nextafter(1e-205, 0.0), "1E-205"},
    {"1e-205", 1e-205, "1E-205"},
};

// Values whose 16th digit is 4 followed by 99..., or 5 followed by 00..., in the exact expansion,
// so that the roundings of the 18-digit significand decide the 15th digit. The scale 10^n with
// |n| >= 32 is applied as two rounded products, and the scaled value is rounded to an integer
// before a 19-digit result is divided by ten; one correctly rounded power, or a division before
// rounding, gives the other last digit for these values. Expected texts from an exact rational
// evaluation of the rounding steps.
const Case ScalingRoundingCases[] = {
    // Exactly 5.0771715793253349946...e-282: the two-step scale keeps D16 = 4.
    {"5.077171579325335e-282", 5.077171579325335e-282, "5.07717157932533E-282"},
    // Exactly 8.3323827202763149942...e-238: the two-step scale makes D16 = 5.
    {"8.332382720276315e-238", 8.332382720276315e-238, "8.33238272027632E-238"},
    {"1.610486848272095e308", 1.610486848272095e308, "1.6104868482721E308"},
    {"8.081384480256745e98", 8.081384480256745e98, "8.08138448025674E98"},
    {"1.107484563214815e254", 1.107484563214815e254, "1.10748456321482E254"},
    {"1.058566459827015e150", 1.058566459827015e150, "1.05856645982702E150"},
};

template <std::size_t N> void ExpectTexts(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vorn::NumberText(c.value), c.text);
    }
}

TEST(NumberText, EdgeCasesWithDot) {
    vorn::ScopedDecimalSeparator dot('.');
    ExpectTexts(DotCases);
}

TEST(NumberText, EdgeCasesWithComma) {
    vorn::ScopedDecimalSeparator comma(',');
    ExpectTexts(CommaCases);
}

TEST(NumberText, SeparatorIsReadAtEachCall) {
    vorn::ScopedDecimalSeparator dot('.');
    EXPECT_EQ(vorn::NumberText(0.25), "0.25");
    vorn::SetDecimalSeparator(',');
    EXPECT_EQ(vorn::NumberText(0.25), "0,25");
    vorn::SetDecimalSeparator('.');
    EXPECT_EQ(vorn::NumberText(0.25), "0.25");
}

TEST(NumberText, LastDigitDecidedByTheScalingRoundings) {
    vorn::ScopedDecimalSeparator dot('.');
    ExpectTexts(ScalingRoundingCases);
}

TEST(NumberText, MagnitudesWhereTheExponentEstimateIsOneTooLarge) {
    vorn::ScopedDecimalSeparator dot('.');
    ExpectTexts(EstimateTooLargeCases);
}

// A non-negative integer as little-endian 32-bit limbs, just enough to form 10^n exactly.
class BigNatural {
public:
    explicit BigNatural(std::uint32_t value) : limbs_{value} {}

    void MultiplyBy(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
    }

    int BitLength() const {
        return static_cast<int>(32 * limbs_.size()) - std::countl_zero(limbs_.back());
    }

    bool Bit(int index) const {
        if (index < 0) {
            return false;
        }
        return ((limbs_[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1U) != 0;
    }

    bool AnyBitBelow(int index) const {
        for (int i = 0; i < index; ++i) {
            if (Bit(i)) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::uint32_t> limbs_;
};

// A binary floating-point value significand x 2^exponent with a 64-bit significand.
struct Significand64 {
    std::uint64_t significand;
    int exponent;
    bool operator==(const Significand64&) const = default;
};

// 10^n rounded to a 64-bit significand, to nearest, ties to even, from the exact integer.
Significand64 ExactPowerOfTen(int n) {
    BigNatural power(1);
    for (int i = 0; i < n; ++i) {
        power.MultiplyBy(10);
    }
    const int length = power.BitLength();
    const int shift = std::max(length - 64, 0);
    std::uint64_t top = 0;
    for (int i = length - 1; i >= shift; --i) {
        top = (top << 1) | (power.Bit(i) ? 1U : 0U);
    }
    top <<= (64 - (length - shift));
    int exponent = length - 64;
    const bool roundBit = power.Bit(shift - 1);
    const bool sticky = power.AnyBitBelow(shift - 1);
    if (roundBit && (sticky || (top & 1U) != 0)) {
        ++top;
        if (top == 0) {
            top = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {top, exponent};
}

Significand64 Decompose(long double value) {
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

TEST(NumberText, ScalingPowersAreCorrectlyRounded) {
    for (int n = 0; n < 32; ++n) {
        SCOPED_TRACE("10^" + std::to_string(n));
        EXPECT_EQ(Decompose(vorn::detail::SmallPowersOfTen[n]), ExactPowerOfTen(n));
    }
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE("10^" + std::to_string(32 * k));
        EXPECT_EQ(Decompose(vorn::detail::LargePowersOfTen[k]), ExactPowerOfTen(32 * k));
    }
}

TEST(NumberText, RandomDoublesReadBackWithinHalfAUnitInTheFifteenthDigit) {
    vorn::ScopedDecimalSeparator dot('.');
    std::mt19937_64 bits(0x9E37'79B9'7F4A'7C15ULL);
    for (int i = 0; i < 300'000; ++i) {
        // Uniform bit patterns: every exponent, subnormals, and now and then an infinity or NaN.
        const double value = std::bit_cast<double>(bits());
        const std::string text = vorn::NumberText(value);
        if (std::isnan(value)) {
            ASSERT_EQ(text, "NAN");
            continue;
        }
        if (std::isinf(value)) {
            ASSERT_EQ(text, value > 0 ? "INF" : "-INF");
            continue;
        }
        if (value == 0) {
            ASSERT_EQ(text, "0");
            continue;
        }
        const std::string fault = vorn::testing::FaultOfNumberText(value, text, '.');
        ASSERT_EQ(fault, "") << "value " << std::hexfloat << value << " text " << text;
        // The sign is added after the rounding: negative values mirror positive ones.
        const std::string mirrored = vorn::NumberText(-value);
        ASSERT_EQ(mirrored[0] == '-' ? mirrored.substr(1) : "-" + mirrored, text);
    }
}

// Near powers of ten the scaled value lands next to 10^17 or 10^18, where the estimate, the
// division by ten and the carry through all fifteen digits meet; at the top of the range the
// rounded text lies beyond the largest double.
TEST(NumberText, DoublesAroundPowersOfTenAndAtTheRangeEndsReadBack) {
    vorn::ScopedDecimalSeparator dot('.');
    std::vector<double> values;
    for (int k = -323; k <= 308; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        double below = power;
        double above = power;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, Infinity);
        }
        for (double v = below; v <= above; v = std::nextafter(v, Infinity)) {
            values.push_back(v);
        }
    }
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::denorm_min();
    for (int i = 0; i < 64; ++i) {
        values.push_back(top);
        values.push_back(bottom);
        top = std::nextafter(top, 0.0);
        bottom = std::nextafter(bottom, Infinity);
    }
    for (const double value : values) {
        if (value == 0 || std::isinf(value)) {
            continue;
        }
        const std::string text = vorn::NumberText(value);
        EXPECT_EQ(vorn::testing::FaultOfNumberText(value, text, '.'), "")
            << std::hexfloat << value << " " << text;
    }
}

TEST(NumberText, ReadsBackWithCommaSeparator) {
    vorn::ScopedDecimalSeparator comma(',');
    std::mt19937_64 bits(20240607);
    for (int i = 0; i < 20'000; ++i) {
        const double value = std::bit_cast<double>(bits());
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        const std::string text = vorn::NumberText(value);
        ASSERT_EQ(vorn::testing::FaultOfNumberText(value, text, ','), "") << text;
    }
}

} // namespace
