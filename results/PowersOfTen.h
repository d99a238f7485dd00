#pragma once

#include "calc/Extended.h"

namespace vorn::detail {

// The powers of ten by which NumberText scales a value to an 18-digit integer, each the exact
// power correctly rounded to the 64-bit significand (exact up to 10^27). A scale 10^m is formed
// as 10^(m mod 32) times 10^(32k), so two tables of 32 and 16 entries cover every m below 512.
extern const Extended SmallPowersOfTen[32];
extern const Extended LargePowersOfTen[16];

} // namespace vorn::detail
