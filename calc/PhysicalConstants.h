#pragma once

// The physical constants and unit factors of the calculation. The analysis of measured curves
// uses the same values, so that a trap level fitted there and typed into the form draws the
// same curve.
namespace vorn {

inline constexpr double ElementaryCharge = 1.602e-19;  // C, also J per eV
inline constexpr double BoltzmannConstant = 1.381e-23; // J/K
inline constexpr double SquareCentimetresPerSquareMetre = 10000;
inline constexpr double SquareMetresPerSquareMillimetre = 1e-6;

} // namespace vorn
