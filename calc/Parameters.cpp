#include "calc/Parameters.h"

#include "calc/CheckedArithmetic.h"
#include "calc/Messages.h"
#include "calc/PhysicalConstants.h"
#include "calc/TextToNumber.h"

#include <cmath>

namespace vorn {

namespace {

// 1/60 rounded to the extended format: 8888888888888889h * 2^-69. A product with it rounded once
// to double equals the correctly rounded quotient by 60 for every normal heating rate; the
// double nearest 1/60 would be one unit in the last place off for about one rate in ten.
constexpr Extended MinutesPerSecond = 0x8888888888888889p-69L;

// 2^53: from here on, adding one kelvin no longer changes a double temperature.
constexpr double LargestSweepTemperature = 9007199254740992.0;

} // namespace

ParameterTexts ParameterTextsOf(const FieldTexts<std::string>& texts) {
    ParameterTexts views;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        views.texts[i] = texts.texts[i];
    }
    return views;
}

void ReadParameters(CalcState& s, const ParameterTexts& texts) {
    using namespace checked;

    s.TrapDensity = TextToNumber(texts[Field::TrapDensity]);
    s.TrapDensitySI = Store(Mul(s.TrapDensity, SquareCentimetresPerSquareMetre));
    s.ActivationEnergy = TextToNumber(texts[Field::ActivationEnergy]);
    s.ActivationEnergyJ = Store(Mul(s.ActivationEnergy, ElementaryCharge));
    s.EscapeFrequency = TextToNumber(texts[Field::EscapeFrequency]);
    s.StartTemperature = TextToNumber(texts[Field::StartTemperature]);
    s.EndTemperature = TextToNumber(texts[Field::EndTemperature]);
    s.HeatingRate = TextToNumber(texts[Field::HeatingRate]);
    s.HeatingRateSI = Store(Mul(s.HeatingRate, MinutesPerSecond));
    s.Area = TextToNumber(texts[Field::Area]);
    s.AreaSI = Store(Mul(s.Area, SquareMetresPerSquareMillimetre));
    s.IntegrationStep = TextToNumber(texts[Field::IntegrationStep]);
    s.Boltzmann = BoltzmannConstant;
    s.CurrentFactor =
        Store(Mul(Mul(Mul(ElementaryCharge, s.TrapDensitySI), s.AreaSI), s.EscapeFrequency));
}

std::optional<std::string> CheckTemperatures(const CalcState& s) {
    using namespace checked;

    if (!GreaterOrEqual(s.StartTemperature, 0)) {
        return messages::TemperatureImpossible;
    }
    if (!GreaterOrEqual(s.EndTemperature, 0)) {
        return messages::TemperatureImpossible;
    }
    if (!GreaterOrEqual(s.EndTemperature, s.StartTemperature)) {
        return messages::StartAboveEnd;
    }
    // Beyond the three tests above, refuse the inputs with which the sweep would never end.
    if (s.EndTemperature >= LargestSweepTemperature) {
        return messages::TemperatureImpossible;
    }
    // The integration temperature T' stays below Tend while trapezoids are added, where the
    // spacing of doubles is at most that just below Tend. A step above half that spacing moves
    // every T' to the next double or further; a smaller one can leave T' where it is for ever.
    if (!(s.IntegrationStep > 0)) {
        return messages::StepNotPositive;
    }
    const double spacingBelowEnd = s.EndTemperature - std::nextafter(s.EndTemperature, 0.0);
    if (!(s.IntegrationStep > spacingBelowEnd / 2)) {
        return messages::StepTooSmall;
    }
    // A negative frequency or heating rate turns the emptying exp(-(nu/beta) * integral) into a
    // growth without bound, which overflows the exponential and prints an infinite current. A
    // zero heating rate is left to the sweep, whose division by it is the fault it reports.
    if (s.EscapeFrequency < 0) {
        return messages::FrequencyNegative;
    }
    if (s.HeatingRate < 0) {
        return messages::HeatingRateNegative;
    }
    return std::nullopt;
}

} // namespace vorn
