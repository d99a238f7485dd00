#pragma once

// The analysis reports physics, so it uses the exact SI values (CODATA 2018), not the rounded
// constants the calculation has always computed with (calc/PhysicalConstants.h). A level handed
// to the calculation is converted (analysis/CalculationLevel.h) so that the calculation draws
// the same curve.
namespace vorn::analysis::codata {

inline constexpr double ElementaryCharge = 1.602176634e-19;    // C, also J per eV
inline constexpr double BoltzmannConstant = 1.380649e-23;      // J/K
inline constexpr double PlanckConstant = 6.62607015e-34;       // J s
inline constexpr double VacuumPermittivity = 8.8541878128e-12; // F/m

} // namespace vorn::analysis::codata

namespace vorn::analysis {

// E/k in kelvin per electronvolt.
inline constexpr double KelvinPerElectronvolt =
    codata::ElementaryCharge / codata::BoltzmannConstant;

} // namespace vorn::analysis
