#pragma once

#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorn::analysis {

// The names of the settings' values, as the command line takes them and the reports write them:
// one table per setting, read both ways. Defined for Background, CurrentUnit, Kinetics,
// Likelihood (the --weights names: none, poisson), ValueSign (auto, keep, flip) and
// ObjectiveReason (the reports' names of why an objective was used: reaches_noise, ...).
template <typename Setting> const char* NameOf(Setting value);

// The value of a name, exactly as spelled; none for a name the setting does not have.
template <typename Setting> std::optional<Setting> ValueNamed(std::string_view name);

// Every name of a setting in the table's order, as a message lists them: "first or general",
// "nA, pA, uA, A or counts".
template <typename Setting> std::string NameChoices();

} // namespace vorn::analysis
