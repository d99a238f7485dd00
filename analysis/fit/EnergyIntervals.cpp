/*
 * Gives a peak an interval of E and a warning where its standard error alone would mislead.
 * AssessEnergyIntervals sets up the data, layout and context for the candidate's kinetics, looks
 * for other optima and for flat likelihood profiles, and merges the findings peak by peak. It
 * changes the candidate in place: the peaks get their interval, and the warnings one entry for
 * each peak concerned.
 */
#include "analysis/fit/EnergyIntervals.h"

#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/fit/EnergyProfile.h"
#include "analysis/fit/OtherOptima.h"
#include "analysis/fit/PeakWarnings.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vorn::analysis {

namespace {

// `format` must take exactly one double; snprintf cuts text beyond 31 characters.
std::string Number(double value, const char* format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// "E 2.85 eV、R 45.6": an optimum's E and the kinetics' parameter.
std::string OptimumText(const PeakResult& optimum) {
    std::string text = "E " + Number(optimum.e, "%.4g") + " eV";
    // The text ends after E unless the kinetics has a parameter of its own and this optimum
    // carries a value for it.
    if (const auto own = KineticParameterOf(optimum.kinetics); own && optimum.parameter) {
        text +=
            std::string("、") + HeldName(own->quantity) + " " + Number(*optimum.parameter, "%.4g");
    }
    return text;
}

} // namespace

void AssessEnergyIntervals(Candidate& candidate, const CountFits& fits, const FitData& data,
                           const FitData& coarse) {
    FitData own = data;
    // Both copies take the candidate's kinetics, so the one layout built from `own` also fits the
    // averaged curve. They must outlive the ProfileIntervals call, whose problem holds references
    // to them.
    own.peakKinetics = candidate.blockKinetics;
    FitData averaged = coarse;
    averaged.peakKinetics = candidate.blockKinetics;
    const ModelLayout layout = LayoutOf(own, candidate.fit.peakCount);
    const SolutionContext context{own,
                                  layout,
                                  candidate.fit.fixed,
                                  fits.points.values,
                                  fits.points.multiplicity,
                                  fits.checked.heatingRate,
                                  fits.checked.area,
                                  fits.settings.unit.value_or(DefaultUnit)};
    FitResult& result = candidate.result;
    const FitNoise noise = NoiseOfFit(result, fits.largestValue);
    // The profile is judged against the variance the standard errors were scaled by, so that a
    // parabola crosses its threshold at 1.96 of them: the dispersion, or the residuals' own
    // variance, however small (the modes against the curve's resolution: an optimum within it is
    // as good as any measurement can tell).
    const double variance = noise.likelihood == Likelihood::Poisson
                                ? noise.dispersion
                                : result.statistics.chi2Reduced.value_or(noise.sigma * noise.sigma);
    const auto modes = ModesOfPeaks(result, context, candidate.fit.otherOptima, noise);
    // The parameters go in block order; ProfileIntervals matches the blocks to the sorted peaks
    // itself.
    const std::vector<std::optional<Interval>> profiles = ProfileIntervals(
        result, {averaged, own, layout, candidate.fit.fixed, fits.observer, variance},
        candidate.fit.solution.parameters);
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        if (!modes[k] && !profiles[k]) {
            continue;
        }
        PeakResult& peak = result.peaks[k];
        // The hull of both findings: 1.0 to 1.4 from the modes and 0.9 to 1.2 from the profile
        // give 0.9 to 1.4.
        Interval interval = modes[k] ? modes[k]->interval : *profiles[k];
        if (profiles[k]) {
            interval.low = std::min(interval.low, profiles[k]->low);
            interval.high = std::max(interval.high, profiles[k]->high);
        }
        peak.eInterval = interval;
        const std::string number = std::to_string(k + 1);
        const std::string low = Number(interval.low, "%.4g");
        const std::string high = Number(interval.high, "%.4g");
        // Another optimum takes precedence: a peak with both findings gets this warning alone,
        // though its interval covers the profile too.
        if (modes[k]) {
            candidate.warnings.push_back(
                {static_cast<int>(k) + 1, WarningCode::Multimodal,
                 messages::FillAll(messages::MultimodalWarning,
                                   {number, OptimumText(modes[k]->other),
                                    Number(modes[k]->ratio, "%.2f"), low, high})});
        } else {
            // Only a profile leads here, and ProfileIntervals gives none without a positive
            // eSigma, so the fallback of 0 is not shown.
            candidate.warnings.push_back(
                {static_cast<int>(k) + 1, WarningCode::LikelihoodNotNormal,
                 messages::FillAll(messages::LikelihoodNotNormalWarning,
                                   {number, low, high, Number(peak.eSigma.value_or(0), "%.3g")})});
        }
    }
}

} // namespace vorn::analysis
