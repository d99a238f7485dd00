/*
 * Fits a straight line by closed-form weighted normal equations and derives its errors and a
 * straightness verdict from the same sums. The weights depend on the slope being sought, so the
 * fit starts with equal weights and, when every point has a positive sigma, is repeated with
 * weights from the preceding slope. Scatter, variances and verdict are taken after the last round.
 */
#include "analysis/fit/HeatingRateLine.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr int EffectiveVarianceRounds = 4;
constexpr double StraightProbability = 1e-3;
constexpr double StraightR2 = 0.999;

struct Sums {
    double s = 0, x = 0, y = 0, xx = 0, xy = 0;
};

} // namespace

HeatingRateLineFit FitHeatingRateLine(const std::vector<HeatingRatePoint>& points) {
    HeatingRateLineFit line;
    // A single point without a positive sigma puts the whole line on equal weights, which also
    // keeps the dereference of tmSigma below valid.
    line.weighted = std::all_of(points.begin(), points.end(), [](const HeatingRatePoint& p) {
        return p.tmSigma && *p.tmSigma > 0;
    });
    const std::size_t n = points.size();
    std::vector<double> weights(n, 1.0);
    Sums sums;
    double delta = 0;
    for (int round = 0; round <= (line.weighted ? EffectiveVarianceRounds : 0); ++round) {
        if (round > 0) {
            for (std::size_t i = 0; i < n; ++i) {
                const double tm = points[i].tm;
                // For Tm 500, sigma 1 and slope 12000 this is 0.004 + 0.048 = 0.052, a weight of
                // about 370.
                const double along = *points[i].tmSigma * (2 / tm + line.slope / (tm * tm));
                weights[i] = 1 / (along * along);
            }
        }
        sums = {};
        for (std::size_t i = 0; i < n; ++i) {
            const double w = weights[i];
            const double x = points[i].inverseTm;
            const double y = points[i].logTm2OverBeta;
            sums.s += w;
            sums.x += w * x;
            sums.y += w * y;
            sums.xx += w * x * x;
            sums.xy += w * x * y;
        }
        delta = sums.s * sums.xx - sums.x * sums.x;
        line.slope = (sums.s * sums.xy - sums.x * sums.y) / delta;
        line.intercept = (sums.xx * sums.y - sums.x * sums.xy) / delta;
    }
    // The weights, sums and delta still belong to the last round here, so the scatter is measured
    // with the weights that gave the line.
    double chi2 = 0, total = 0;
    const double meanY = sums.y / sums.s;
    for (std::size_t i = 0; i < n; ++i) {
        const double r =
            points[i].logTm2OverBeta - line.intercept - line.slope * points[i].inverseTm;
        chi2 += weights[i] * r * r;
        total +=
            weights[i] * (points[i].logTm2OverBeta - meanY) * (points[i].logTm2OverBeta - meanY);
    }
    const double freedom = static_cast<double>(n) - 2;
    line.r2 = total > 0 ? 1 - chi2 / total : 1;
    line.chi2Reduced = freedom > 0 ? chi2 / freedom : 0;
    // With errors known the variances are those of the weights, widened by a scatter beyond
    // them (the Birge ratio); without, the scatter is all there is.
    const double widening = line.weighted ? std::max(1.0, line.chi2Reduced) : line.chi2Reduced;
    // These are elements of the inverse normal matrix. With 1/Tm positive the covariance is
    // negative: a steeper slope goes with a lower intercept.
    line.slopeVariance = widening * sums.s / delta;
    line.interceptVariance = widening * sums.xx / delta;
    line.covariance = -widening * sums.x / delta;
    if (freedom > 0) {
        if (line.weighted) {
            const boost::math::chi_squared distribution(freedom);
            line.notStraight =
                chi2 >
                boost::math::quantile(boost::math::complement(distribution, StraightProbability));
        } else {
            line.notStraight = line.r2 < StraightR2;
        }
    }
    return line;
}

} // namespace vorn::analysis
