#pragma once

#include "calc/CalcState.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The eight input fields, in the order they are read.
enum class Field : std::size_t {
    TrapDensity,      // Nt, cm^-2
    ActivationEnergy, // Et, eV
    EscapeFrequency,  // nu_t, Hz
    StartTemperature, // T0, K
    EndTemperature,   // Tend, K
    HeatingRate,      // beta, K/min
    Area,             // S, mm^2
    IntegrationStep,  // h, K
};
inline constexpr std::size_t FieldCount = 8;

// One text per field, indexed by Field.
template <typename Text> struct FieldTexts {
    std::array<Text, FieldCount> texts;

    Text& operator[](Field field) { return texts[static_cast<std::size_t>(field)]; }
    const Text& operator[](Field field) const { return texts[static_cast<std::size_t>(field)]; }
};

// The texts that ReadParameters reads.
using ParameterTexts = FieldTexts<std::string_view>;

// The form's default texts.
inline constexpr ParameterTexts DefaultParameterTexts = {
    {"1e13", "0.8", "1e8", "200", "400", "2", "1", "0.1"}};

// Views of texts held elsewhere (the fields' texts, command-line arguments).
ParameterTexts ParameterTextsOf(const FieldTexts<std::string>& texts);

// Converts the texts in field order, storing each value and the quantity derived from it before
// the next text is read; then the Boltzmann constant and the current factor. Throws
// EConvertError or EOverflow, leaving every field stored before the failure assigned.
void ReadParameters(CalcState& state, const ParameterTexts& texts);

// The checks that must pass before a sweep: the temperatures are not negative, the end is not
// below the start, the sweep can finish (temperatures below 2^53 K, where adding one kelvin
// still changes the temperature; a step that is positive, and large enough to advance the
// integration temperature), and the traps empty (an escape frequency and a heating rate that are
// not negative). Returns the message of the first check that fails.
std::optional<std::string> CheckTemperatures(const CalcState& state);

} // namespace vorn
