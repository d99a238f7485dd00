/*
 * Propagates the fit's covariance to the curve. At each temperature the peak and background models
 * write their derivatives into scratch arrays, which are then gathered into one gradient in the
 * covariance's own parameter order. The quadratic form of that gradient gives the variance, so the
 * evaluations must come before the gathering.
 */
#include "analysis/ConfidenceBand.h"

#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::analysis {

namespace {

// The place of a quantity in a peak's gradient (PeakModel::Evaluate): Tm, Im, E, then the
// kinetics' own parameter.
std::size_t GradientIndex(PeakQuantity quantity) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return TmIndex;
    case PeakQuantity::Im:
        return ImIndex;
    case PeakQuantity::E:
        return EIndex;
    default:
        return KineticIndex;
    }
}

} // namespace

std::vector<double> FitStandardErrors(const FitResult& result,
                                      const std::vector<double>& temperatures) {
    if (!result.covariance) {
        return {};
    }
    const FitCovariance& covariance = *result.covariance;
    const std::size_t size = covariance.parameters.size();
    std::vector<PeakModel> peaks;
    for (const PeakResult& peak : result.peaks) {
        peaks.emplace_back(ParametersOf(peak), result.startTemperature);
    }
    const BackgroundModel background(result.background.kind, result.fitFrom, result.fitTo);
    std::vector<std::array<double, 4>> peakGradients(peaks.size());
    std::vector<double> backgroundGradient(result.background.modelParameters.size());
    std::vector<double> gradient(size);
    std::vector<double> errors;
    errors.reserve(temperatures.size());
    for (const double t : temperatures) {
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            // Below the start temperature the model is not evaluated, and without this reset the
            // previous temperature's gradient would remain.
            peakGradients[k].fill(0);
            if (t >= result.startTemperature) {
                peaks[k].Evaluate(t, peakGradients[k].data());
            }
        }
        if (result.background.kind != Background::None) {
            background.Evaluate(result.background.modelParameters.data(), t,
                                backgroundGradient.data());
        }
        // Peak numbers count from 1, so peak 2 reads peakGradients[1]; without a positive one,
        // coordinate indexes the background's parameters.
        for (std::size_t i = 0; i < size; ++i) {
            const FitParameter& p = covariance.parameters[i];
            gradient[i] =
                p.peak > 0
                    ? peakGradients[static_cast<std::size_t>(p.peak - 1)][GradientIndex(p.quantity)]
                    : backgroundGradient[static_cast<std::size_t>(p.coordinate)];
        }
        // For g = (1, 2) and C = (4, 1; 1, 9) the sum is 4 + 2 + 2 + 36 = 44, an error of about
        // 6.63.
        double variance = 0;
        for (std::size_t r = 0; r < size; ++r) {
            for (std::size_t c = 0; c < size; ++c) {
                variance += gradient[r] * covariance.At(r, c) * gradient[c];
            }
        }
        // Rounding can leave a slightly negative sum, whose square root would be NaN.
        errors.push_back(std::sqrt(std::max(variance, 0.0)));
    }
    return errors;
}

} // namespace vorn::analysis
