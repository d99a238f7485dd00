#include "ui/analysis/FitLines.h"

#include <algorithm>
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
    return fit;
}

} // namespace vorn
