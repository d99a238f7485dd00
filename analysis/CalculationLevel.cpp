/*
 * Rescales a fitted peak's trap density and energy from the analysis's constants to the
 * calculation's.
 */
#include "analysis/CalculationLevel.h"

#include "analysis/model/PhysicalConstants.h"
#include "calc/PhysicalConstants.h"

namespace vorn::analysis {

std::optional<CalculationLevel> ForCalculation(const PeakResult& peak) {
    if (!peak.trapDensity) {
        return std::nullopt;
    }
    constexpr double CalculationKelvinPerElectronvolt =
        vorn::ElementaryCharge / vorn::BoltzmannConstant;
    // With 11604.5 K/eV in the analysis and 11600.3 in the calculation, 1 eV becomes about 1.00036
    // eV.
    return CalculationLevel{*peak.trapDensity * codata::ElementaryCharge / vorn::ElementaryCharge,
                            peak.e * KelvinPerElectronvolt / CalculationKelvinPerElectronvolt,
                            peak.nu};
}

} // namespace vorn::analysis
