#pragma once

#include <limits>

namespace vorn {

// The 80-bit x87 extended format: 64-bit significand, 15-bit exponent. Every intermediate of
// the calculation is carried in it and rounded to double only where a value is stored.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Vorn needs long double to be the x87 80-bit extended format "
              "(64-bit significand): build it on x86-64 with GCC or Clang");

} // namespace vorn
