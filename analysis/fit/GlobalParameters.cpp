/*
 * Gathers the curves' separate fits into one set of starting values for the joint solver. Shared
 * values are medians over the curves, while heights and backgrounds are taken curve by curve and
 * converted to the scaled unit. The starts are clamped to their bounds where they have them, and
 * the held values are written over them last, so that they stay exactly as given.
 */
#include "analysis/fit/GlobalParameters.h"

#include "analysis/KineticParameters.h"
#include "analysis/fit/GlobalResiduals.h"
#include "analysis/fit/ScaledCovariance.h"
#include "analysis/model/BackgroundModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// Takes its argument by value because it sorts it. An even count gives the mean of the middle two:
// 0.9, 1.0, 1.1 and 1.3 give 1.05.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// If a quantity is held twice, the later value wins and its index is still listed once.
void Hold(std::vector<double>& block, std::vector<int>& held, int index, double value) {
    block[static_cast<std::size_t>(index)] = value;
    if (std::find(held.begin(), held.end(), index) == held.end()) {
        held.push_back(index);
    }
}

} // namespace

GlobalParameters GlobalStarts(const std::vector<GlobalCurve>& curves,
                              const std::vector<Kinetics>& kinetics) {
    const std::size_t peaks = kinetics.size();
    GlobalParameters p;
    p.shared.resize(peaks);
    p.sharedHeld.resize(peaks);
    for (std::size_t k = 0; k < peaks; ++k) {
        std::vector<double> e, logNu, parameter;
        for (const GlobalCurve& c : curves) {
            const PeakResult& own = c.own.peaks[k];
            e.push_back(own.e);
            logNu.push_back(std::log(own.nu));
            // The 1 only fills the place of a missing parameter; the median is not used for
            // kinetics without a box.
            parameter.push_back(own.parameter.value_or(1));
        }
        p.shared[k] = {std::clamp(Median(e), MinActivationEnergy, MaxActivationEnergy),
                       std::clamp(Median(logNu), LowestLogNu, HighestLogNu)};
        if (const auto box = KineticParameterOf(kinetics[k])) {
            p.shared[k].push_back(std::clamp(Median(parameter), box->lowest, box->highest));
        }
    }
    p.own.resize(curves.size());
    p.ownHeld.resize(curves.size());
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const GlobalCurve& curve = curves[c];
        const ModelLayout layout(kinetics, curve.data.background);
        for (std::size_t k = 0; k < peaks; ++k) {
            p.own[c].push_back(curve.own.peaks[k].im / curve.data.scale);
        }
        const std::vector<double> factors = UnitFactors(curve.data, layout);
        // These parameters are in the curve's unit. The factors lead from the scaled unit to that
        // one, so dividing by them goes back, and the clamp must follow the division because the
        // bounds are for scaled values.
        const std::vector<double>& background = curve.own.background.modelParameters;
        const auto bounds =
            BackgroundModel(curve.data.background, curve.data.fitFrom, curve.data.fitTo)
                .Bounds(curve.data.nonNegativeBackground);
        for (std::size_t j = 0; j < background.size(); ++j) {
            const double value =
                background[j] / factors[static_cast<std::size_t>(layout.BackgroundOffset()) + j];
            p.own[c].push_back(std::clamp(value, bounds[j][0], bounds[j][1]));
        }
    }
    if (curves.empty()) {
        return p;
    }
    for (const FixedParameter& f : curves.front().fixed) {
        // Peaks are numbered from 1. A number of 0 wraps round to a huge index here, which the
        // next test drops before it is used.
        const std::size_t k = static_cast<std::size_t>(f.peak - 1);
        if (f.peak < 1 || k >= peaks) {
            continue;
        }
        if (f.quantity == PeakQuantity::E) {
            Hold(p.shared[k], p.sharedHeld[k], GlobalCurveResiduals::SharedE, f.value);
        } else if (f.quantity == PeakQuantity::Im) {
            for (std::size_t c = 0; c < curves.size(); ++c) {
                // Each curve has its own scale, so one held height becomes different numbers: 50
                // is 0.25 at a scale of 200 and 0.5 at a scale of 100.
                Hold(p.own[c], p.ownHeld[c], static_cast<int>(k), f.value / curves[c].data.scale);
            }
        } else if (p.shared[k].size() > 2 && HasParameter(kinetics[k], f.quantity) &&
                   f.quantity != PeakQuantity::Tm) {
            // The size test makes sure that the block has a third place, and the test against Tm
            // keeps a temperature from being written into it.
            Hold(p.shared[k], p.sharedHeld[k], GlobalCurveResiduals::SharedParameter, f.value);
        }
    }
    return p;
}

} // namespace vorn::analysis
