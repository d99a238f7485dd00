/*
 * Describes the result of a joint fit of several curves, both as the peaks' shared levels and as
 * each curve would be described alone. For a curve it rebuilds the parameter vector of a single
 * fit, solving Tm from the shared values and the heating rate, and notes how each entry depends on
 * the joint parameters. The joint covariance is carried through that linear map. Statistics take
 * the parameters in the solver's unit, while peaks and background take them in the curve's; the
 * warnings come last because they judge the filled result.
 */
#include "analysis/fit/DescribeGlobalCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/fit/DescribeBackground.h"
#include "analysis/fit/DescribePeak.h"
#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/HeldSlots.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/ScaledCovariance.h"

#include <cmath>

namespace vorn::analysis {

// The kinetics, the shared blocks and the joint offsets go by the same peak index; the reported
// peak numbers start at 1.
std::vector<SharedPeak> SharedPeaksOf(const std::vector<Kinetics>& kinetics,
                                      const GlobalParameters& p, const JointCovariance& joint) {
    std::vector<SharedPeak> peaks;
    for (std::size_t k = 0; k < kinetics.size(); ++k) {
        SharedPeak peak;
        peak.peak = static_cast<int>(k) + 1;
        peak.kinetics = kinetics[k];
        const int at = joint.sharedOffset[k];
        peak.e = p.shared[k][GlobalCurveResiduals::SharedE];
        peak.eSigma = joint.Sigma(at + GlobalCurveResiduals::SharedE);
        peak.nu = std::exp(p.shared[k][GlobalCurveResiduals::SharedLogNu]);
        if (const auto s = joint.Sigma(at + GlobalCurveResiduals::SharedLogNu)) {
            // Since d nu = nu d(ln nu), the error of ln nu is a relative error of nu: 0.1 at nu =
            // 1e12 gives 1e11.
            peak.nuSigma = peak.nu * *s;
        }
        if (p.shared[k].size() > GlobalCurveResiduals::SharedParameter) {
            peak.parameter = p.shared[k][GlobalCurveResiduals::SharedParameter];
            peak.parameterSigma = joint.Sigma(at + GlobalCurveResiduals::SharedParameter);
        }
        peaks.push_back(peak);
    }
    return peaks;
}

FitResult DescribeGlobalCurve(const std::vector<GlobalCurve>& curves, std::size_t c,
                              const std::vector<Kinetics>& kinetics, const GlobalParameters& p,
                              const JointCovariance& joint, const GlobalResidualBlocks& residuals) {
    const GlobalCurve& curve = curves[c];
    const std::size_t peaks = kinetics.size();
    const ModelLayout layout(kinetics, curve.data.background);
    const int size = layout.Size();
    std::vector<double> parameters(static_cast<std::size_t>(size));
    // The map's rows: for each parameter of the layout, its derivatives by the joint ones.
    std::vector<std::vector<std::pair<int, double>>> map(static_cast<std::size_t>(size));
    for (std::size_t k = 0; k < peaks; ++k) {
        const std::vector<double>& shared = p.shared[k];
        const bool hasParameter = shared.size() > GlobalCurveResiduals::SharedParameter;
        // The 1.0 only fills the argument for kinetics without a parameter; its derivative is not
        // used below.
        const double parameter = hasParameter ? shared[GlobalCurveResiduals::SharedParameter] : 1.0;
        // Subtracting the logarithm of the rate turns the frequency per second into one per
        // kelvin: nu = 1e12 at 2 K/s gives ln(5e11). The residuals' last Tm is passed as the
        // start.
        const auto at = PeakTemperatureAtRate(
            kinetics[k], shared[GlobalCurveResiduals::SharedE], parameter,
            shared[GlobalCurveResiduals::SharedLogNu] - std::log(PerSecond(curve.heatingRate)),
            curve.data.heatingStart, residuals.curves[c]->PeakTemperatures()[k]);
        if (!at) {
            throw EAnalysisError(messages::FitFoundNoSolution);
        }
        const int offset = layout.PeakOffset(static_cast<int>(k));
        const auto index = [&](int i) { return static_cast<std::size_t>(offset + i); };
        parameters[index(TmIndex)] = at->tm;
        parameters[index(ImIndex)] = p.own[c][k];
        parameters[index(EIndex)] = shared[GlobalCurveResiduals::SharedE];
        const int s = joint.sharedOffset[k];
        // Tm is not a joint parameter but follows from E (column s), ln nu (s + 1) and the
        // kinetics' parameter (s + 2). The heating rate is a constant, so the derivative by the
        // shifted logarithm is also that by ln nu itself.
        map[index(TmIndex)] = {{s, at->tmGradient[0]}, {s + 1, at->tmGradient[1]}};
        if (hasParameter) {
            map[index(TmIndex)].push_back({s + 2, at->tmGradient[2]});
            parameters[index(KineticIndex)] = parameter;
            map[index(KineticIndex)] = {{s + 2, 1.0}};
        }
        map[index(ImIndex)] = {{joint.ownOffset[c] + static_cast<int>(k), 1.0}};
        map[index(EIndex)] = {{s, 1.0}};
    }
    for (int j = 0; j < layout.backgroundSize; ++j) {
        // A curve's own block holds the peak heights first, then the background: with 2 peaks the
        // first coefficient is entry 2.
        const std::size_t at = static_cast<std::size_t>(layout.BackgroundOffset() + j);
        parameters[at] = p.own[c][peaks + static_cast<std::size_t>(j)];
        map[at] = {{joint.ownOffset[c] + static_cast<int>(peaks) + j, 1.0}};
    }
    const std::vector<double> factors = UnitFactors(curve.data, layout);
    ParameterCovariance covariance;
    covariance.matrix.assign(static_cast<std::size_t>(size) * size, 0.0);
    covariance.determined.assign(static_cast<std::size_t>(size), 1);
    for (int r = 0; r < size; ++r) {
        for (const auto& [column, weight] : map[static_cast<std::size_t>(r)]) {
            (void)weight;
            // One joint parameter without a covariance is enough to leave an entry undetermined: a
            // missing E also takes away the error of the Tm that depends on it.
            if (!joint.covariance.Has(column)) {
                covariance.determined[static_cast<std::size_t>(r)] = 0;
            }
        }
    }
    // The map times the joint covariance times the map's transpose, over the few nonzero entries
    // of each row. A Tm with derivatives 2 and -1, variances 0.04 and 0.09 and covariance 0.05
    // gets 0.16 + 0.09 - 0.2 = 0.05. The factors then bring both the row and the column into the
    // curve's unit.
    for (int r = 0; r < size; ++r) {
        for (int q = 0; q < size; ++q) {
            double sum = 0;
            for (const auto& [a, wa] : map[static_cast<std::size_t>(r)]) {
                for (const auto& [b, wb] : map[static_cast<std::size_t>(q)]) {
                    sum += wa * wb * joint.covariance.At(a, b);
                }
            }
            covariance.matrix[static_cast<std::size_t>(r) * size + q] =
                sum * factors[static_cast<std::size_t>(r)] * factors[static_cast<std::size_t>(q)];
        }
    }
    const std::vector<FixedSlot> held = HeldSlotsOf(curve.data, layout, curve.fixed);
    const SolutionContext context{
        curve.data,        layout,     held,      curve.measured, curve.multiplicity,
        curve.heatingRate, curve.area, curve.unit};
    // Holds the parameters before the unit factors are applied; the multiplied copy below is for
    // the peaks and the background only.
    Solution scaled;
    scaled.parameters = parameters;
    scaled.usable = true;
    // Starts from the curve's own fit, so whatever is not replaced below is carried over from it.
    // The counts and kinetics tried belong to that fit's choice and are cleared.
    FitResult result = curve.own;
    result.countsTried.clear();
    result.kineticsTried.clear();
    result.statistics = SolutionStatistics(context, scaled);
    std::vector<double> natural = parameters;
    for (int i = 0; i < size; ++i) {
        natural[static_cast<std::size_t>(i)] *= factors[static_cast<std::size_t>(i)];
    }
    const std::optional<ParameterCovariance> described = covariance;
    result.peaks.clear();
    for (std::size_t k = 0; k < peaks; ++k) {
        // The same offset finds the peak's block in the natural values and its rows in the
        // covariance, so both must keep the layout's order.
        const int at = layout.PeakOffset(static_cast<int>(k));
        result.peaks.push_back(DescribePeak(
            static_cast<int>(k), &natural[static_cast<std::size_t>(at)], at, context, described));
    }
    result.background = DescribeBackground(
        &natural[static_cast<std::size_t>(layout.BackgroundOffset())], context, described);
    result.robust = curve.data.robust;
    // The curve's own warnings are those of this description; the reader's and the sign's stay.
    std::vector<FitWarning> kept;
    for (const FitWarning& w : curve.own.warnings) {
        if (!w.peak) {
            kept.push_back(w);
        }
    }
    // Needs the finished peaks, background and statistics in the result, so it cannot move further
    // up.
    const std::vector<FitWarning> assessed =
        AssessPeaks(result, curve.data.temperatures, NoiseOfFit(result, curve.largestValue));
    kept.insert(kept.end(), assessed.begin(), assessed.end());
    result.warnings = std::move(kept);
    return result;
}

} // namespace vorn::analysis
