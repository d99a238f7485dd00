#include "analysis/fit/MeasuredNoise.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn::analysis {

namespace {

// A group holds at least this many points, so that its mean of d^2 (a chi-square of about as
// many degrees of freedom, neighbours' differences sharing points) is good to some 20 %.
constexpr std::size_t PointsPerLevel = 40;
constexpr double LevelSpanOfGroup = 2;
// Fewer points than this leave the noise unmeasured.
constexpr std::size_t FewestPoints = 2 * PointsPerLevel;
// A difference beyond this many of its neighbours' robust standard deviations is a spike or a step
// of the signal, not noise: left out. The neighbours are those within OutlierReach points.
constexpr double Outlier = 5;
constexpr std::size_t OutlierReach = 15;
// A point's level is the mean of the values within LevelReach points of it.
constexpr std::size_t LevelReach = 5;
// The median of d^2 / sigma^2 for Gaussian d (the median of chi-square with one degree of
// freedom): turns the median into the variance for the outlier test.
constexpr double MedianOfChiSquare1 = 0.45494;
// The levels must span this factor for the exponent to mean anything.
constexpr double LeastLevelSpan = 4;
constexpr double LowestCountingExponent = 0.7;
constexpr double HighestCountingExponent = 1.3;

struct PointNoise {
    double level;
    double variance;
};

// The mean variance and the mean level of a group of points.
double MeanOfGroup(std::vector<PointNoise>::const_iterator first,
                   std::vector<PointNoise>::const_iterator last, double& level) {
    double sum = 0;
    level = 0;
    for (auto p = first; p != last; ++p) {
        sum += p->variance;
        level += p->level;
    }
    const double n = static_cast<double>(last - first);
    level /= n;
    return sum / n;
}

} // namespace

bool MeasuredNoise::ProportionalToLevel() const {
    // A few groups fix the exponent to some 0.1: outside the range by two of its standard errors.
    const double slack = 2 * exponentSigma.value_or(0.0);
    return !exponent || (*exponent >= LowestCountingExponent - slack &&
                         *exponent <= HighestCountingExponent + slack);
}

std::optional<double> MeasuredNoise::VarianceAt(double level) const {
    std::vector<const NoiseLevel*> usable;
    for (const NoiseLevel& l : levels) {
        if (l.level > 0 && l.variance > 0) {
            usable.push_back(&l);
        }
    }
    if (usable.empty()) {
        return meanVariance;
    }
    if (level <= usable.front()->level) {
        return usable.front()->variance;
    }
    if (level >= usable.back()->level) {
        return usable.back()->variance;
    }
    for (std::size_t g = 1; g < usable.size(); ++g) {
        const NoiseLevel& a = *usable[g - 1];
        const NoiseLevel& b = *usable[g];
        if (level <= b.level) {
            const double span = std::log(b.level / a.level);
            const double t = span > 0 ? std::log(level / a.level) / span : 0;
            return std::exp((1 - t) * std::log(a.variance) + t * std::log(b.variance));
        }
    }
    return usable.back()->variance;
}

MeasuredNoise MeasureNoise(const std::vector<double>& values,
                           const std::vector<double>& multiplicity) {
    MeasuredNoise noise;
    const std::size_t n = values.size();
    if (n < FewestPoints) {
        return noise;
    }
    // Each point's d^2 (per point read) and its level: the mean of the values about it over more
    // points than the difference takes, so that a point sorted by its level is not sorted by the
    // noise its difference holds.
    std::vector<double> squares;
    std::vector<double> levels;
    for (std::size_t i = 2; i + 2 < n; ++i) {
        const double d = (values[i - 2] - 4 * values[i - 1] + 6 * values[i] - 4 * values[i + 1] +
                          values[i + 2]) /
                         std::sqrt(70.0);
        double averaged = 0;
        for (std::size_t j = i - 2; j <= i + 2; ++j) {
            averaged += (multiplicity.empty() ? 1.0 : multiplicity[j]) / 5;
        }
        squares.push_back(d * d * averaged);
        const std::size_t from = i >= LevelReach ? i - LevelReach : 0;
        const std::size_t to = std::min(n - 1, i + LevelReach);
        double level = 0;
        for (std::size_t j = from; j <= to; ++j) {
            level += values[j];
        }
        levels.push_back(level / static_cast<double>(to - from + 1));
    }
    // A spike or a step of the signal, not noise: a d^2 beyond Outlier^2 times the variance its
    // neighbours' differences show (their median, of neighbours of much the same level on a curve
    // sampled finely). Counts of a fraction of one on average differ mostly by zero: there the
    // median says nothing, and no difference of whole counts is a spike.
    std::vector<PointNoise> points;
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const std::size_t from = i >= OutlierReach ? i - OutlierReach : 0;
        const std::size_t to = std::min(squares.size() - 1, i + OutlierReach);
        std::vector<double> near(squares.begin() + static_cast<std::ptrdiff_t>(from),
                                 squares.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        const auto middle = near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2);
        std::nth_element(near.begin(), middle, near.end());
        const double robust = *middle / MedianOfChiSquare1;
        if (robust > 0 && squares[i] > Outlier * Outlier * robust) {
            continue;
        }
        points.push_back({levels[i], squares[i]});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const PointNoise& a, const PointNoise& b) { return a.level < b.level; });

    // Groups of neighbouring levels, each of at least PointsPerLevel points and spanning at most
    // a factor of LevelSpanOfGroup (the levels at or below zero together): within a group the
    // variance hardly changes, so that its median tells spikes from the noise.
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::size_t start = starts.back();
        const double first = points[start].level;
        const bool full = i - start >= PointsPerLevel;
        const bool apart =
            first > 0 ? points[i].level > LevelSpanOfGroup * first : points[i].level > 0;
        if (full && apart && points.size() - i >= PointsPerLevel) {
            starts.push_back(i);
        }
    }
    starts.push_back(points.size());
    double ratioSum = 0, varianceSum = 0;
    std::size_t ratioPoints = 0;
    for (std::size_t g = 0; g + 1 < starts.size(); ++g) {
        const auto first = points.begin() + static_cast<std::ptrdiff_t>(starts[g]);
        const auto last = points.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]);
        NoiseLevel l;
        l.variance = MeanOfGroup(first, last, l.level);
        l.points = static_cast<int>(last - first);
        noise.levels.push_back(l);
        varianceSum += l.variance * l.points;
        if (l.level > 0) {
            ratioSum += l.variance / l.level * l.points;
            ratioPoints += static_cast<std::size_t>(l.points);
        }
    }
    noise.meanVariance = varianceSum / static_cast<double>(points.size());
    if (ratioPoints > 0) {
        noise.poissonRatio = ratioSum / static_cast<double>(ratioPoints);
    }

    // log variance = log scale + exponent log level, by least squares weighted by the points.
    double w = 0, x = 0, y = 0;
    double lowest = INFINITY, highest = 0;
    int used = 0;
    for (const NoiseLevel& l : noise.levels) {
        if (l.level > 0 && l.variance > 0) {
            w += l.points;
            x += l.points * std::log(l.level);
            y += l.points * std::log(l.variance);
            lowest = std::min(lowest, l.level);
            highest = std::max(highest, l.level);
            ++used;
        }
    }
    if (used >= 3 && highest >= LeastLevelSpan * lowest) {
        x /= w;
        y /= w;
        double sxx = 0, sxy = 0;
        for (const NoiseLevel& l : noise.levels) {
            if (l.level > 0 && l.variance > 0) {
                const double dx = std::log(l.level) - x;
                sxx += l.points * dx * dx;
                sxy += l.points * dx * (std::log(l.variance) - y);
            }
        }
        const double slope = sxy / sxx;
        double residuals = 0;
        for (const NoiseLevel& l : noise.levels) {
            if (l.level > 0 && l.variance > 0) {
                const double r = std::log(l.variance) - y - slope * (std::log(l.level) - x);
                residuals += l.points * r * r;
            }
        }
        noise.exponent = slope;
        noise.exponentSigma = std::sqrt(residuals / (used - 2) / sxx);
    }
    return noise;
}

} // namespace vorn::analysis
