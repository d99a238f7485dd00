/*
 * Turns one peak's fitted block, already in the curve's unit, into the reported peak: its values
 * with errors, which of them were held, and the frequencies, area, charge and shape that follow
 * from them.
 */
#include "analysis/fit/DescribePeak.h"

#include "analysis/HeatingRate.h"
#include "analysis/KineticParameters.h"

#include "analysis/fit/EscapeFrequency.h"
#include "analysis/fit/ScaledCovariance.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PeakWidth.h"
#include "analysis/model/PhysicalConstants.h"
#include "calc/PhysicalConstants.h"

#include <cmath>
#include <utility>

namespace vorn::analysis {

// The block points at this peak's first parameter, while `at` is that parameter's place in the
// whole layout, by which errors and held slots are found.
PeakResult DescribePeak(int index, const double* block, int at, const SolutionContext& context,
                        const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    PeakResult peak;
    const PeakParameters values = context.layout.PeakFromBlock(index, block);
    peak.tm = values.tm;
    peak.im = values.im;
    peak.e = values.e;
    peak.kinetics = values.kinetics;
    peak.tmSigma = Sigma(covariance, at + TmIndex);
    peak.imSigma = Sigma(covariance, at + ImIndex);
    peak.eSigma = Sigma(covariance, at + EIndex);
    std::vector<std::pair<int, PeakQuantity>> quantities = {
        {TmIndex, PeakQuantity::Tm}, {ImIndex, PeakQuantity::Im}, {EIndex, PeakQuantity::E}};
    if (const auto own = KineticParameterOf(values.kinetics)) {
        peak.parameter = values.parameter;
        peak.parameterSigma = Sigma(covariance, at + KineticIndex);
        quantities.emplace_back(KineticIndex, own->quantity);
    }
    for (const auto& [offset, quantity] : quantities) {
        if (IsHeld(context, at + offset)) {
            peak.held.push_back(quantity);
        }
    }
    DescribeFrequency(peak, index, block, at, context, covariance);
    // The first-order maximum condition, s / beta = (E / k Tm^2) exp(E / k Tm), at the peak's own
    // Tm and E.
    const double x = peak.e * KelvinPerElectronvolt / peak.tm;
    // With E = 1 eV and Tm = 400 K, x is about 29.0, and at 1 K/s the frequency comes to about
    // 2.9e11 per second.
    peak.effectiveFrequency = PerSecond(context.heatingRate) * x / peak.tm * std::exp(x);

    const PeakModel model(values, data.heatingStart);
    peak.area = peak.im * model.AreaOverHeight();
    if (const double amperes = AmperesPerUnit(context.unit); amperes > 0) {
        const double heatingRateSI = PerSecond(context.heatingRate);
        // The area is an integral over temperature; divided by the rate in K/s it becomes one over
        // time, a charge: 1e-9 A K at 0.5 K/s gives 2e-9 C. Units that are no current leave charge
        // and trap density unset.
        peak.charge = peak.area * amperes / heatingRateSI;
        peak.trapDensity =
            *peak.charge /
            (codata::ElementaryCharge * context.area * SquareMetresPerSquareMillimetre) /
            SquareCentimetresPerSquareMetre;
    }
    // The width does not depend on the height, so it is sought at height 1, which also serves a
    // peak fitted with height zero.
    PeakParameters unit = values;
    unit.im = 1;
    const PeakModel unitHeight(unit, data.heatingStart);
    if (const auto halves = HalfHeightTemperatures(unitHeight, data.heatingStart)) {
        peak.fwhm = halves->second - halves->first;
        // The share of the width above Tm: half heights at 380 and 420 K with Tm = 402 K give 18 /
        // 40 = 0.45.
        peak.symmetryFactor = (halves->second - peak.tm) / *peak.fwhm;
    }
    return peak;
}

} // namespace vorn::analysis
