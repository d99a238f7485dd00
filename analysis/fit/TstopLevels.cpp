#include "analysis/fit/TstopLevels.h"

#include "analysis/EvaluateFit.h"
#include "analysis/fit/ModelFreeEstimates.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

double Tolerance(const TstopPoint& p) {
    return std::max(PlateauTolerance, p.tmSigma ? 3 * *p.tmSigma : 0.0);
}

double Slope(const TstopPoint& from, const TstopPoint& to) {
    return (to.tm - from.tm) / (to.tstop - from.tstop);
}

// A step of a steady rise: up by no more than MaxSteadySlope per kelvin of Tstop, down by no more
// than the tolerance.
bool Steady(const TstopPoint& from, const TstopPoint& to) {
    return Slope(from, to) <= MaxSteadySlope && from.tm - to.tm <= Tolerance(to);
}

// The mean initial-rise E of points [from, to), none where none has one.
std::optional<double> MeanE(const std::vector<TstopPoint>& points, std::size_t from,
                            std::size_t to) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (points[i].eInitialRise) {
            sum += *points[i].eInitialRise;
            ++n;
        }
    }
    return n > 0 ? std::optional(sum / n) : std::nullopt;
}

// Whether points [from, to) lie within their tolerance of their mean Tm.
bool Together(const std::vector<TstopPoint>& points, std::size_t from, std::size_t to) {
    double mean = 0;
    for (std::size_t i = from; i < to; ++i) {
        mean += points[i].tm;
    }
    mean /= static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) {
        if (std::abs(points[i].tm - mean) > Tolerance(points[i])) {
            return false;
        }
    }
    return true;
}

// Points [from, to) of one stretch.
struct Stretch {
    std::size_t from;
    std::size_t to;
    bool continuous;
};

TstopLevel LevelOf(const std::vector<TstopPoint>& points, const Stretch& stretch) {
    TstopLevel level;
    level.continuous = stretch.continuous;
    const TstopPoint& low = points[stretch.from];
    const TstopPoint& high = points[stretch.to - 1];
    level.tstopFrom = low.tstop;
    level.tstopTo = high.tstop;
    level.curves = static_cast<int>(stretch.to - stretch.from);
    if (stretch.continuous) {
        level.tm = low.tm;
        level.tmTo = high.tm;
        level.e = low.eInitialRise;
        level.eTo = high.eInitialRise;
        return level;
    }
    for (std::size_t i = stretch.from; i < stretch.to; ++i) {
        level.tm += points[i].tm;
    }
    level.tm /= static_cast<double>(level.curves);
    level.tmTo = level.tm;
    level.e = MeanE(points, stretch.from, stretch.to);
    level.eTo = level.e;
    return level;
}

// The steady rises among points [from, to), which lie outside every level.
void AddRises(const std::vector<TstopPoint>& points, std::size_t from, std::size_t to,
              std::vector<Stretch>& stretches) {
    std::size_t start = from;
    while (start < to) {
        std::size_t end = start + 1;
        while (end < to && Steady(points[end - 1], points[end])) {
            ++end;
        }
        if (end - start >= static_cast<std::size_t>(LeastStretchPoints) &&
            Slope(points[start], points[end - 1]) >= MaxPlateauSlope) {
            stretches.push_back({start, end, true});
        }
        start = end;
    }
}

} // namespace

TstopPoint FirstMaximum(const std::string& curve, double tstop, const FitResult& fit,
                        const MeasuredCurve& measured) {
    TstopPoint point;
    point.curve = curve;
    point.tstop = tstop;
    if (fit.peaks.empty()) {
        return point;
    }
    const auto higher = [](const PeakResult& a, const PeakResult& b) { return a.im < b.im; };
    const PeakResult& highest = *std::max_element(fit.peaks.begin(), fit.peaks.end(), higher);
    // Peaks are sorted by Tm: the first that counts is the first maximum; where every peak is
    // degenerate, the highest stands for the curve.
    const auto first = std::find_if(fit.peaks.begin(), fit.peaks.end(), [&](const PeakResult& p) {
        return !p.degenerate && p.im >= FirstMaximumShare * highest.im;
    });
    const PeakResult& p = first != fit.peaks.end() ? *first : highest;
    point.tm = p.tm;
    point.tmSigma = p.tmSigma;
    const auto rise = CurveInitialRise(fit, measured.temperatures, AsFitted(fit, measured.values),
                                       static_cast<std::size_t>(&p - fit.peaks.data()));
    if (rise) {
        point.eInitialRise = rise->e;
        point.eInitialRiseSigma = rise->eSigma;
    }
    return point;
}

std::vector<TstopLevel> FindTstopLevels(const std::vector<TstopPoint>& points) {
    std::vector<Stretch> stretches;
    std::size_t outsideFrom = 0;
    std::size_t start = 0;
    while (start < points.size()) {
        std::size_t end = start + 1;
        while (end < points.size() && Together(points, start, end + 1)) {
            ++end;
        }
        const bool level = end - start >= static_cast<std::size_t>(LeastStretchPoints) &&
                           Slope(points[start], points[end - 1]) < MaxPlateauSlope;
        if (!level) {
            ++start;
            continue;
        }
        AddRises(points, outsideFrom, start, stretches);
        stretches.push_back({start, end, false});
        outsideFrom = end;
        start = end;
    }
    AddRises(points, outsideFrom, points.size(), stretches);
    // Preheats below a continuous distribution leave its first maximum where it was: the rise
    // starts from a flat stretch it continues steadily, where a discrete level ends in a jump.
    std::vector<TstopLevel> levels;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        Stretch stretch = stretches[i];
        if (!stretch.continuous && i + 1 < stretches.size() && stretches[i + 1].continuous &&
            stretches[i + 1].from == stretch.to &&
            Steady(points[stretch.to - 1], points[stretch.to])) {
            stretch = {stretch.from, stretches[i + 1].to, true};
            ++i;
        }
        levels.push_back(LevelOf(points, stretch));
    }
    return levels;
}

} // namespace vorn::analysis
