#include "ui/analysis/FitLines.h"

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
    fit.residuals.resize(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        fit.residuals[i] = measured[i] - atPoints[i];
    }
    return fit;
}

} // namespace vorn
