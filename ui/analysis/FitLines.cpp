#include "ui/analysis/FitLines.h"

#include "analysis/ConfidenceBand.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorn {

namespace {

// Fewer points than this give lines with visible corners; the fit is drawn on an even grid then.
constexpr std::size_t SmoothLinePoints = 600;
// More than this are more than a peak's smooth line needs, however far the chart is zoomed in
// (MostKeptPoints): the lines of a curve of many more points are drawn through every so many of
// its temperatures instead of costing 8 bytes a point for each line.
constexpr std::size_t MostLinePoints = 1 << 18;
// The residuals are computed this many points at a time, so that the fit's values at all the
// points are never held at once.
constexpr std::size_t ResidualChunk = 1 << 16;

std::vector<double> LineTemperatures(const std::vector<double>& measured) {
    if (measured.size() > MostLinePoints) {
        const std::size_t every = (measured.size() + MostLinePoints - 1) / MostLinePoints;
        std::vector<double> line;
        line.reserve(measured.size() / every + 2);
        for (std::size_t i = 0; i < measured.size(); i += every) {
            line.push_back(measured[i]);
        }
        if (line.back() != measured.back()) {
            line.push_back(measured.back());
        }
        return line;
    }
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
    const std::size_t points = std::min(curve.temperatures.size(), curve.values.size());
    fit.residuals.resize(points);
    for (std::size_t from = 0; from < points; from += ResidualChunk) {
        const std::size_t to = std::min(points, from + ResidualChunk);
        const auto at = [from, to](const std::vector<double>& column) {
            return std::vector<double>(column.begin() + static_cast<std::ptrdiff_t>(from),
                                       column.begin() + static_cast<std::ptrdiff_t>(to));
        };
        const std::vector<double> model =
            analysis::EvaluateFit(result, at(curve.temperatures)).total;
        const std::vector<double> measured = analysis::AsFitted(result, at(curve.values));
        for (std::size_t i = from; i < to; ++i) {
            fit.residuals[i] = measured[i - from] - model[i - from];
        }
    }
    fit.standardErrors = analysis::FitStandardErrors(result, fit.lineTemperatures);
    return fit;
}

std::vector<double> ScaledResiduals(const analysis::FitResult& result,
                                    const std::vector<double>& temperatures,
                                    const std::vector<double>& fitted, bool deviance) {
    const analysis::FitStatistics& s = result.statistics;
    const int degrees = s.points - s.freeParameters;
    const bool counts = result.likelihood == analysis::Likelihood::Poisson;
    const double scale =
        !counts && degrees > 0 ? std::sqrt(result.binWidth * s.objective / degrees) : 0.0;
    const std::size_t points = std::min(temperatures.size(), fitted.size());
    std::vector<double> scaled(points, 0.0);
    for (std::size_t from = 0; from < points; from += ResidualChunk) {
        const std::size_t to = std::min(points, from + ResidualChunk);
        // The expectation itself, not the value less its residual: where it is far below the
        // value, that difference keeps none of its digits.
        const std::vector<double> model =
            analysis::EvaluateFit(
                result,
                std::vector<double>(temperatures.begin() + static_cast<std::ptrdiff_t>(from),
                                    temperatures.begin() + static_cast<std::ptrdiff_t>(to)))
                .total;
        for (std::size_t i = from; i < to; ++i) {
            const double y = fitted[i];
            const double mu = model[i - from];
            const double r = y - mu;
            if (!counts) {
                scaled[i] = scale > 0 ? r / scale : 0.0;
            } else if (mu > 0) {
                const double term = 2 * ((y > 0 ? y * std::log(y / mu) : 0.0) - r);
                scaled[i] =
                    deviance ? std::copysign(std::sqrt(std::max(term, 0.0)), r) : r / std::sqrt(mu);
            }
        }
    }
    return scaled;
}

} // namespace vorn
