#pragma once

#include "analysis/FitSettings.h"

// Short names of the kinetics for the tests' tables of cases, so that a row fits on its line.
namespace vorn::analysis::testing {

inline constexpr Kinetics First = Kinetics::FirstOrder;
inline constexpr Kinetics General = Kinetics::GeneralOrder;
inline constexpr Kinetics Mixed = Kinetics::MixedOrder;
inline constexpr Kinetics Otor = Kinetics::OneTrapOneCentre;
inline constexpr Kinetics Gaussian = Kinetics::GaussianEnergies;
inline constexpr Kinetics Exponential = Kinetics::ExponentialEnergies;

} // namespace vorn::analysis::testing
