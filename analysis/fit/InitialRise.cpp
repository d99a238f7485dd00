#include "analysis/fit/InitialRise.h"

#include "analysis/fit/WeightedLine.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// The classic requirement: the initial rise holds well below 10 to 15 % of Im.
constexpr double HighestTop = 0.15;
constexpr double TopStep = 0.9;
// The points start where the fitted peak is this many standard deviations of the noise: below,
// a value is as often at or below zero as near the peak, and ln y no line.
constexpr double LeastSignalToNoise = 3;
// The most the emptying of the trap may tilt the line, in the line's standard errors.
constexpr double MostDepletionTilt = 0.25;
constexpr std::size_t LeastPoints = 5;

struct Line {
    InitialRiseEstimate estimate;
    // The slope's standard error from the weights, and the tilt of ln(n/n0) over the same points.
    double slopeSigma = 0;
    double depletionTilt = 0;
};

// The line through the points of [first, end) below `top` of Im.
std::optional<Line> LineBelow(const IsolatedPeak& peak, std::size_t first, std::size_t end,
                              double top) {
    std::vector<double> x, y, weights, depletion;
    for (std::size_t i = first; i < end && peak.own[i] < top * peak.im; ++i) {
        // Three standard deviations above zero, a value at or below it is a draw in a thousand.
        if (!(peak.values[i] > 0)) {
            continue;
        }
        const double relative = peak.noise[i] / peak.own[i];
        x.push_back(1 / peak.temperatures[i]);
        y.push_back(std::log(peak.values[i]) + relative * relative / 2);
        weights.push_back(1 / (relative * relative));
        depletion.push_back(std::log(peak.model->RemainingFraction(peak.temperatures[i])));
    }
    if (x.size() < LeastPoints) {
        return std::nullopt;
    }
    const auto fit = FitWeightedLine(x, y, weights);
    const auto tilt = FitWeightedLine(x, depletion, weights);
    if (!fit || !tilt) {
        return std::nullopt;
    }
    Line line;
    line.estimate.e = -fit->slope / KelvinPerElectronvolt;
    line.estimate.eSigma =
        std::sqrt(fit->slopeVariance * std::max(1.0, fit->chi2Reduced)) / KelvinPerElectronvolt;
    line.slopeSigma = std::sqrt(fit->slopeVariance);
    line.depletionTilt = std::abs(tilt->slope);
    return line;
}

} // namespace

std::optional<InitialRiseEstimate> InitialRise(const IsolatedPeak& peak) {
    const std::size_t n = peak.values.size();
    if (peak.own.size() != n || peak.share.size() != n || peak.noise.size() != n ||
        peak.model == nullptr) {
        return std::nullopt;
    }
    std::size_t end = 0;
    while (end < n && peak.temperatures[end] < peak.tm && peak.own[end] < HighestTop * peak.im) {
        ++end;
    }
    std::size_t first = end;
    while (first > 0 && peak.own[first - 1] >= LeastSignalToNoise * peak.noise[first - 1] &&
           peak.share[first - 1] >= LeastOwnShare) {
        --first;
    }
    // The highest top at which the emptying tilts the line little enough: the most points, the
    // smallest standard error. Where even the lowest top that leaves five points tilts it more,
    // the rising side the peak dominates is too short for the method.
    for (double top = HighestTop;; top *= TopStep) {
        const std::optional<Line> line = LineBelow(peak, first, end, top);
        if (!line) {
            return std::nullopt;
        }
        if (line->depletionTilt <= MostDepletionTilt * line->slopeSigma) {
            if (!(line->estimate.e > 2 * line->estimate.eSigma)) {
                return std::nullopt;
            }
            return line->estimate;
        }
    }
}

} // namespace vorn::analysis
