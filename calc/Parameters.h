#pragma once

#include "calc/CalcState.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The texts of the eight input fields, in field order: Nt (cm^-2), Et (eV), nu_t (Hz), T0 (K),
// Tend (K), beta (K/min), S (mm^2), h (K).
using ParameterTexts = std::array<std::string_view, 8>;

// The form's default texts.
inline constexpr ParameterTexts DefaultParameterTexts = {"1e13", "0.8", "1e8", "200",
                                                         "400",  "2",   "1",   "0.1"};

// Converts the texts in field order, storing each value and the quantity derived from it before
// the next text is read; then the Boltzmann constant and the current factor. Throws
// EConvertError or EOverflow, leaving every field stored before the failure assigned.
void ReadParameters(CalcState& state, const ParameterTexts& texts);

// The checks that must pass before a sweep: the temperatures are not negative, the end is not
// below the start, and the sweep can finish (temperatures below 2^53 K, where adding one kelvin
// still changes the temperature; a step that is positive and large enough to advance the
// integration temperature). Returns the message of the first check that fails.
std::optional<std::string> CheckTemperatures(const CalcState& state);

} // namespace vorn
