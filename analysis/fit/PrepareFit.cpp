/*
 * Turns a measured curve into the arrays a fit runs on. BinnedPoints cuts the curve to the fit
 * range through PointsWithin and averages long spans; MakeFitData then scales those points,
 * weights them and sets the robust loss threshold from NoiseLevel. ChooseLikelihood and ChooseSign
 * only return a decision and leave the values untouched, so the caller applies it. Weights are
 * square roots of point counts throughout, which lets Coarsened average already averaged data
 * correctly.
 */
#include "analysis/fit/PrepareFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

// Binary searches, so the temperatures must ascend. Both limits are inclusive: for 300, 310, 320,
// 330 and a range of 310 to 320, first is 1 and last is 3, two points.
PointSpan PointsWithin(const std::vector<double>& temperatures, const FitRange& range) {
    PointSpan span{0, temperatures.size()};
    if (range.lower) {
        span.first = static_cast<std::size_t>(
            std::lower_bound(temperatures.begin(), temperatures.end(), *range.lower) -
            temperatures.begin());
    }
    if (range.upper) {
        span.last = static_cast<std::size_t>(
            std::upper_bound(temperatures.begin(), temperatures.end(), *range.upper) -
            temperatures.begin());
    }
    // A lower limit above the upper one can put last before first, and the unsigned Size() would
    // wrap to a huge number. Raising last gives an empty span instead.
    span.last = std::max(span.first, span.last);
    return span;
}

// The range must hold at least one point, because fitFrom and fitTo are read from the span's two
// ends.
FittedPoints BinnedPoints(const MeasuredCurve& curve, const FitRange& range, StopPoll* stop,
                          std::shared_ptr<const HeatingPath> heating) {
    const PointSpan span = PointsWithin(curve.temperatures, range);
    const std::size_t n = span.Size();
    const auto from = curve.temperatures.begin() + static_cast<std::ptrdiff_t>(span.first);
    const auto to = curve.temperatures.begin() + static_cast<std::ptrdiff_t>(span.last);
    FittedPoints points;
    // Taken from the whole curve, not the span, so narrowing the fit range does not move where the
    // heating starts.
    points.heatingStart = heating ? heating->StartTemperature() : curve.temperatures.front();
    points.fitFrom = curve.temperatures[span.first];
    points.fitTo = curve.temperatures[span.last - 1];
    // Division rounded up, so the limit is never exceeded. With a limit of 1000, say, 2500 points
    // give 3499 / 1000 = 3, hence 834 bins, the last holding one point.
    points.binWidth = static_cast<int>((n + LargestFittedPoints - 1) / LargestFittedPoints);
    // Must be read before the move below, which leaves `heating` null.
    const bool timed = heating != nullptr;
    points.heating = std::move(heating);
    if (points.binWidth <= 1) {
        points.binWidth = 1;
        points.temperatures.assign(from, to);
        if (timed) {
            points.times.assign(curve.times.begin() + static_cast<std::ptrdiff_t>(span.first),
                                curve.times.begin() + static_cast<std::ptrdiff_t>(span.last));
        }
        points.values.assign(curve.values.begin() + static_cast<std::ptrdiff_t>(span.first),
                             curve.values.begin() + static_cast<std::ptrdiff_t>(span.last));
        points.multiplicity.assign(n, 1.0);
        return points;
    }
    const std::size_t width = static_cast<std::size_t>(points.binWidth);
    for (std::size_t first = span.first; first < span.last; first += width) {
        if (stop != nullptr && stop->Requested()) {
            throw EFitCancelled();
        }
        const std::size_t last = std::min(span.last, first + width);
        double t = 0, y = 0, time = 0;
        for (std::size_t i = first; i < last; ++i) {
            t += curve.temperatures[i];
            y += curve.values[i];
            if (timed) {
                time += curve.times[i];
            }
        }
        // The bin's real size, not the width, so a short last bin is still a true average and gets
        // its proper weight later.
        const double count = static_cast<double>(last - first);
        points.temperatures.push_back(t / count);
        if (timed) {
            points.times.push_back(time / count);
        }
        points.values.push_back(y / count);
        points.multiplicity.push_back(count);
    }
    return points;
}

LikelihoodChoice ChooseLikelihood(const std::vector<double>& values, const FitSettings& settings) {
    LikelihoodChoice choice;
    choice.likelihood = settings.likelihood.value_or(
        settings.unit == CurrentUnit::Counts ? Likelihood::Poisson : Likelihood::LeastSquares);
    // One negative value is enough, and it overrides a Poisson likelihood asked for in the
    // settings too; zeros pass as counts.
    if (choice.likelihood == Likelihood::Poisson &&
        std::any_of(values.begin(), values.end(), [](double y) { return y < 0; })) {
        choice.likelihood = Likelihood::LeastSquares;
        choice.notCounts = true;
    }
    return choice;
}

ValueSign ChooseSign(const std::vector<double>& values, const FitSettings& settings) {
    if (settings.sign != ValueSign::Automatic) {
        return settings.sign;
    }
    if (settings.unit == CurrentUnit::Counts) {
        return ValueSign::Keep;
    }
    // Starting from zero makes largest 0 for a wholly negative curve, which then flips, and
    // smallest 0 for a wholly positive one, which is kept.
    double largest = 0, smallest = 0, sum = 0;
    for (const double y : values) {
        largest = std::max(largest, y);
        smallest = std::min(smallest, y);
        sum += y;
    }
    // Example with a negative sum: a minimum of -10 flips against a maximum of 3 (10 > 9) but not
    // against 4 (10 < 12).
    return -smallest > SignDominance * largest && sum < 0 ? ValueSign::Flip : ValueSign::Keep;
}

// Straight stretches cancel in a second difference, while independent noise adds up to 1 + 4 + 1 =
// 6 times its variance, hence sqrt(6). The factor 1.4826 turns a Gaussian's median absolute value
// into its sigma, and the median keeps a few spikes from counting. Fewer than three points give 0.
double NoiseLevel(const std::vector<double>& y) {
    std::vector<double> differences;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        differences.push_back(std::abs(y[i - 1] - 2 * y[i] + y[i + 1]));
    }
    if (differences.empty()) {
        return 0;
    }
    auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return 1.4826 * *middle / std::sqrt(6.0);
}

FitData Coarsened(const FitData& data, int points) {
    const std::size_t n = data.temperatures.size();
    const std::size_t width = (n + static_cast<std::size_t>(points) - 1) / points;
    if (width <= 1) {
        return data;
    }
    // Copying first carries over the scale, the robust threshold and the fit's choices; only the
    // per-point arrays are rebuilt.
    FitData coarse = data;
    coarse.temperatures.clear();
    coarse.values.clear();
    coarse.weights.clear();
    coarse.times.clear();
    const bool timed = !data.times.empty();
    for (std::size_t first = 0; first < n; first += width) {
        const std::size_t last = std::min(n, first + width);
        double t = 0, y = 0, m = 0, time = 0;
        for (std::size_t i = first; i < last; ++i) {
            // The squared weight is the number of measured points behind this one. Merging values
            // 2 and 6 that stand for 3 and 1 points gives (6 + 6) / 4 = 3 with weight 2.
            const double w = data.weights[i] * data.weights[i];
            if (timed) {
                time += w * data.times[i];
            }
            t += w * data.temperatures[i];
            y += w * data.values[i];
            m += w;
        }
        coarse.temperatures.push_back(t / m);
        if (timed) {
            coarse.times.push_back(time / m);
        }
        coarse.values.push_back(y / m);
        coarse.weights.push_back(std::sqrt(m));
    }
    // Only the end positions are pinned; the end values remain their bins' averages.
    coarse.temperatures.front() = data.fitFrom;
    coarse.temperatures.back() = data.fitTo;
    if (timed) {
        coarse.times.front() = data.times.front();
        coarse.times.back() = data.times.back();
    }
    return coarse;
}

FitData MakeFitData(const FittedPoints& points, Kinetics kinetics, Background background,
                    Likelihood likelihood, bool robust) {
    FitData data;
    data.temperatures = points.temperatures;
    data.times = points.times;
    data.heating = points.heating;
    data.heatingStart = points.heatingStart;
    data.fitFrom = points.fitFrom;
    data.fitTo = points.fitTo;
    data.kinetics = kinetics;
    data.background = background;
    data.likelihood = likelihood;
    data.robust = robust;
    data.scale = *std::max_element(points.values.begin(), points.values.end());
    // Written as a negation so that a NaN maximum is refused as well, before anything is divided
    // by it.
    if (!(data.scale > 0)) {
        throw EAnalysisError(messages::NoPositiveValues);
    }
    std::vector<double> spread;
    for (std::size_t i = 0; i < points.values.size(); ++i) {
        data.values.push_back(points.values[i] / data.scale);
        // An average of m points has 1/m of a point's variance (and m times its deviance).
        data.weights.push_back(std::sqrt(points.multiplicity[i]));
        // Counts through Anscombe's transform, 2 sqrt(y + 3/8), have unit variance: the noise
        // in deviance residuals of counts.
        spread.push_back(likelihood == Likelihood::Poisson
                             ? 2 * std::sqrt(std::max(points.values[i], 0.0) + 0.375)
                             : data.values.back());
    }
    // The soft-L1 loss treats residuals beyond about twice the noise as outliers. Deviance
    // residuals of the scaled curve are those of the counts over sqrt(scale).
    const double noise = likelihood == Likelihood::Poisson
                             ? NoiseLevel(spread) / std::sqrt(data.scale)
                             : NoiseLevel(spread);
    // The floor keeps the threshold above zero when NoiseLevel returns 0, as for a noiseless or
    // very short curve. For counts with a transformed noise of 1 and a scale of 10000, noise is
    // 0.01 and the threshold 0.02.
    data.robustScale = std::max(2 * noise, 1e-9);
    return data;
}

} // namespace vorn::analysis
