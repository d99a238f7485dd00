#include "results/NumberText.h"

#include "calc/DecimalSeparator.h"
#include "calc/Extended.h"
#include "results/PowersOfTen.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn::detail {

// GCC and Clang convert long double literals correctly rounded; the tests check every entry
// against exact integer arithmetic.
const Extended SmallPowersOfTen[32] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};

const Extended LargePowersOfTen[16] = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
};

} // namespace vorn::detail

namespace vorn {

namespace {

constexpr std::uint64_t TenTo14 = 100'000'000'000'000ULL;
constexpr std::uint64_t TenTo15 = 1'000'000'000'000'000ULL;
constexpr std::uint64_t TenTo17 = 100'000'000'000'000'000ULL;
constexpr std::uint64_t TenTo18 = 1'000'000'000'000'000'000ULL;

// a * 10^n in the extended format, in at most two rounded operations: first the power 10^(m mod
// 32), then 10^(32 floor(m/32)), each multiplied for n > 0 and divided for n < 0. The results
// are defined by these roundings, so the steps must not be merged into one power.
Extended ScaleByPowerOfTen(Extended a, int n) {
    const int m = n < 0 ? -n : n;
    const int low = m % 32;
    const int high = m / 32;
    // Each long double operation is one x87 instruction rounded to the 64-bit significand: the
    // precision control of the x87 unit is 64 bits on Linux, and nothing here changes it.
    Extended x = a;
    if (n > 0) {
        if (low != 0) {
            x = x * detail::SmallPowersOfTen[low];
        }
        if (high != 0) {
            x = x * detail::LargePowersOfTen[high];
        }
    } else if (n < 0) {
        if (low != 0) {
            x = x / detail::SmallPowersOfTen[low];
        }
        if (high != 0) {
            x = x / detail::LargePowersOfTen[high];
        }
    }
    return x;
}

// The 18-digit integer N (10^17 <= N < 10^18) of a with the decimal exponent E of 0.D1D2... x
// 10^E, for the estimate `exponent`; returns N below 10^17 when the estimate was one too large.
std::uint64_t EighteenDigits(Extended a, int& exponent) {
    Extended x = std::rint(ScaleByPowerOfTen(a, 18 - exponent));
    if (x >= 1e18L) {
        // The estimate was one too small: x has 19 digits.
        x = x / 10;
        ++exponent;
    }
    auto n = static_cast<std::uint64_t>(std::rint(x));
    if (n >= TenTo18) {
        // x/10 rounded up to 10^18 (a value within a few units of the 19th digit below a power of
        // ten): its digits are those of 10^17 one place higher, and the text is the same.
        n = TenTo17;
        ++exponent;
    }
    return n;
}

void AppendUnsigned(char*& out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
}

} // namespace

std::string NumberText(double value) {
    // Classify by the bits, not by comparisons: NaNs and infinities have texts of their own, and a
    // comparison with a NaN would be an invalid operation under the calculation's rules.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biasedExponent == 0x7FF) {
        if (fraction != 0) {
            return "NAN";
        }
        return negative ? "-INF" : "INF";
    }
    if (biasedExponent == 0 && fraction == 0) {
        return "0";
    }

    // Binary exponent e2 with 2^e2 <= |value| < 2^(e2+1); subnormals have it from their highest
    // set bit.
    const int e2 =
        biasedExponent != 0 ? biasedExponent - 1023 : (63 - std::countl_zero(fraction)) - 1074;
    // 19728/65536 lies just below log10(2); the right shift of a negative product is the floor.
    int exponent = ((e2 * 19728) >> 16) + 1;

    const Extended a = std::fabs(static_cast<Extended>(value));
    std::uint64_t n = EighteenDigits(a, exponent);
    if (n < TenTo17) {
        // The estimate overshot by one (only for magnitudes in [2^-877, 1e-264) and
        // [2^-681, 1e-205)): scale again with the true exponent.
        --exponent;
        n = EighteenDigits(a, exponent);
    }

    // Half up on the 16th digit, with the carry through the first 15; D17 and D18 do not count.
    std::uint64_t leading = n / 1000;
    if ((n / 100) % 10 >= 5) {
        ++leading;
        if (leading == TenTo15) {
            leading = TenTo14;
            ++exponent;
        }
    }

    char digits[15];
    for (int i = 14; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + leading % 10);
        leading /= 10;
    }
    int digitCount = 15;
    while (digits[digitCount - 1] == '0') {
        --digitCount;
    }

    const char separator = DecimalSeparator();
    // At most 22 bytes: a sign, 15 digits, the separator and "E-324".
    char text[24];
    char* out = text;
    if (negative) {
        *out++ = '-';
    }
    if (exponent >= -3 && exponent <= 15) {
        if (exponent > 0) {
            if (digitCount <= exponent) {
                std::memcpy(out, digits, static_cast<std::size_t>(digitCount));
                out += digitCount;
                std::memset(out, '0', static_cast<std::size_t>(exponent - digitCount));
                out += exponent - digitCount;
            } else {
                std::memcpy(out, digits, static_cast<std::size_t>(exponent));
                out += exponent;
                *out++ = separator;
                std::memcpy(out, digits + exponent,
                            static_cast<std::size_t>(digitCount - exponent));
                out += digitCount - exponent;
            }
        } else {
            *out++ = '0';
            *out++ = separator;
            std::memset(out, '0', static_cast<std::size_t>(-exponent));
            out += -exponent;
            std::memcpy(out, digits, static_cast<std::size_t>(digitCount));
            out += digitCount;
        }
    } else {
        *out++ = digits[0];
        if (digitCount > 1) {
            *out++ = separator;
            std::memcpy(out, digits + 1, static_cast<std::size_t>(digitCount - 1));
            out += digitCount - 1;
        }
        *out++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *out++ = '-';
            shown = -shown;
        }
        AppendUnsigned(out, static_cast<unsigned>(shown));
    }
    return std::string(text, static_cast<std::size_t>(out - text));
}

} // namespace vorn
