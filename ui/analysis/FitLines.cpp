#include "ui/analysis/FitLines.h"

#include "analysis/ConfidenceBand.h"

#include <cmath>

namespace vorn {

namespace {

// Fewer points than this give lines with visible corners; the fit is drawn on an even grid then.
constexpr std::size_t SmoothLinePoints = 600;

std::vector<double> LineTemperatures(const std::vector<double>& measured) {
    if (measured.size() >= SmoothLinePoints) {
        return measured;
    }
    std::vector<double> grid(SmoothLinePoints);
    const double first = measured.front();
    const double step = (measured.back() - first) / static_cast<double>(SmoothLinePoints - 1);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i] = first + step * static_cast<double>(i);
    }
    grid.back() = measured.back();
    return grid;
}

} // namespace

FitLines LinesOfFit(const analysis::MeasuredCurve& curve, const analysis::FitResult& result) {
    FitLines fit;
    fit.lineTemperatures = LineTemperatures(curve.temperatures);
    fit.lines = analysis::EvaluateFit(result, fit.lineTemperatures);
    const std::vector<double> atPoints =
        fit.lineTemperatures == curve.temperatures
            ? fit.lines.total
            : analysis::EvaluateFit(result, curve.temperatures).total;
    const std::vector<double> measured = analysis::AsFitted(result, curve.values);
    fit.standardErrors = analysis::FitStandardErrors(result, fit.lineTemperatures);
    fit.residuals.resize(measured.size());
    fit.standardised.resize(measured.size());
    fit.deviance.resize(measured.size());
    const analysis::FitStatistics& s = result.statistics;
    const int degrees = s.points - s.freeParameters;
    const double noise = degrees > 0 ? std::sqrt(result.binWidth * s.objective / degrees) : 0.0;
    const bool counts = result.likelihood == analysis::Likelihood::Poisson;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const double y = measured[i];
        const double mu = atPoints[i];
        const double r = y - mu;
        fit.residuals[i] = r;
        if (!counts) {
            fit.standardised[i] = noise > 0 ? r / noise : 0.0;
            fit.deviance[i] = fit.standardised[i];
        } else if (mu > 0) {
            fit.standardised[i] = r / std::sqrt(mu);
            const double term = 2 * ((y > 0 ? y * std::log(y / mu) : 0.0) - r);
            fit.deviance[i] = std::copysign(std::sqrt(std::max(term, 0.0)), r);
        } else {
            fit.standardised[i] = 0;
            fit.deviance[i] = 0;
        }
    }
    return fit;
}

} // namespace vorn
