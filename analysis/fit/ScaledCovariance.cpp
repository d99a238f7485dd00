/*
 * Turns the solver's covariance, found on the scaled curve, into one in the curve's unit, from
 * which Sigma reads standard errors. ScaledCovariance picks the weighting and variance factor by
 * likelihood, then multiplies each entry by the UnitFactors of its row and column.
 */
#include "analysis/fit/ScaledCovariance.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

std::vector<double> UnitFactors(const FitData& data, const ModelLayout& layout) {
    std::vector<double> factors(layout.Size(), 1.0);
    for (int k = 0; k < layout.peakCount; ++k) {
        factors[static_cast<std::size_t>(layout.IndexOf(k, PeakQuantity::Im))] = data.scale;
    }
    // The exponential background's third parameter is a width in temperature, so it keeps the
    // factor 1.
    const int amplitudes = data.background == Background::Exponential ? 2 : layout.backgroundSize;
    for (int j = 0; j < amplitudes; ++j) {
        factors[layout.BackgroundOffset() + j] = data.scale;
    }
    return factors;
}

std::optional<ParameterCovariance> ScaledCovariance(const SolutionContext& context,
                                                    const Solution& solution,
                                                    const FitStatistics& statistics) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const int points = statistics.points;
    const int free = statistics.freeParameters;
    // The residual variance below divides by points - free.
    if (points <= free) {
        return std::nullopt;
    }
    ParameterCovariance covariance;
    double variance = 1;
    // A robust Poisson fit takes the other branch, with its own residuals and cost.
    if (data.likelihood == Likelihood::Poisson && !data.robust) {
        FitData fisher = data;
        fisher.likelihood = Likelihood::LeastSquares;
        const std::vector<double> model = ModelValues(data, layout, solution.parameters);
        for (std::size_t i = 0; i < model.size(); ++i) {
            // The inverse standard deviation of a scaled count: at scale 10000 a model value of
            // 0.25 is 2500 counts, sigma 50, or 0.005 scaled, giving 200. The floor limits the
            // weight where the model nears zero.
            fisher.weights[i] =
                data.weights[i] * std::sqrt(data.scale / std::max(model[i], data.poissonFloor));
        }
        covariance = SolutionCovariance(fisher, layout, solution.parameters, context.fixed);
        // A dispersion below 1 never shrinks the errors.
        variance = std::max(1.0, statistics.dispersion.value_or(1.0));
    } else {
        covariance = SolutionCovariance(data, layout, solution.parameters, context.fixed);
        // The cost is half the sum of squares, hence the 2.
        variance = 2 * solution.cost / (points - free);
    }
    const std::vector<double> factors = UnitFactors(data, layout);
    const int n = layout.Size();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // A height's variance gains the scale squared, its covariance with an energy the scale
            // once.
            covariance.matrix[static_cast<std::size_t>(r) * n + c] *=
                variance * factors[r] * factors[c];
        }
    }
    return covariance;
}

std::optional<double> Sigma(const std::optional<ParameterCovariance>& covariance, int i) {
    if (!covariance || !covariance->Has(i)) {
        return std::nullopt;
    }
    const double variance = covariance->At(i, i);
    // A negative, NaN or infinite variance yields no error.
    return variance >= 0 && std::isfinite(variance) ? std::optional<double>(std::sqrt(variance))
                                                    : std::nullopt;
}

} // namespace vorn::analysis
