#pragma once

#include <string>

namespace vorn {

// The text of a number in every listing, report and saved file: rounded half-up to 15
// significant digits from an 18-digit significand formed in the extended format, trailing zeros
// dropped, fixed-point for magnitudes in [1e-4, 1e15) and exponent form ("1.602E-19", "1E15")
// otherwise, with DecimalSeparator(). Infinities are "INF" and "-INF", NaN is "NAN", zeros "0".
std::string NumberText(double value);

} // namespace vorn
