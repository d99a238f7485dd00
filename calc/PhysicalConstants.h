#pragma once

// The physical constants and unit factors of the calculation, rounded as the calculation has
// always computed with them. The analysis of measured curves reports physics in the exact CODATA
// 2018 values (analysis/model/PhysicalConstants.h) and shares only the unit factors; a level it
// hands to the form is converted (analysis/CalculationLevel.h) so that the form draws the same
// curve.
namespace vorn {

inline constexpr double ElementaryCharge = 1.602e-19;  // C, also J per eV
inline constexpr double BoltzmannConstant = 1.381e-23; // J/K
inline constexpr double SquareCentimetresPerSquareMetre = 10000;
inline constexpr double SquareMetresPerSquareMillimetre = 1e-6;

} // namespace vorn
