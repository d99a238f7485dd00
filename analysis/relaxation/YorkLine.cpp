/*
 * Fits a straight line to points with correlated errors in x and y by fixed-point iteration on the
 * slope. Input that would break a division is turned away first, then an unweighted slope starts
 * the loop, in which the weights depend on the slope and the next slope on the weights. Once the
 * slope has settled, weights, means and betas are formed again from it, and the intercept,
 * variances and reduced chi-squared follow from those.
 */
#include "analysis/relaxation/YorkLine.h"

#include <cmath>

namespace vorn::analysis {

namespace {

constexpr int MostRounds = 200;
constexpr double SettledChange = 1e-12;

struct Means {
    double weight = 0;
    double x = 0;
    double y = 0;
};

// The variance of a point across a line of slope b: of y - b x.
double VarianceAcross(const ErrorPoint& p, double slope) {
    return p.yVariance - 2 * slope * p.covariance + slope * slope * p.xVariance;
}

} // namespace

std::optional<YorkLineFit> FitYorkLine(const std::vector<ErrorPoint>& points) {
    const std::size_t n = points.size();
    if (n < 3) {
        return std::nullopt;
    }
    for (const ErrorPoint& p : points) {
        // A strictly positive definite covariance keeps VarianceAcross above zero at any slope, so
        // the weights can be its inverse. A NaN variance fails these comparisons too.
        const bool definite = p.xVariance > 0 && p.yVariance > 0 &&
                              p.covariance * p.covariance < p.xVariance * p.yVariance;
        if (!definite || !std::isfinite(p.x) || !std::isfinite(p.y)) {
            return std::nullopt;
        }
    }
    // The start: the ordinary least-squares slope.
    double mx = 0, my = 0;
    for (const ErrorPoint& p : points) {
        mx += p.x / static_cast<double>(n);
        my += p.y / static_cast<double>(n);
    }
    double sxx = 0, sxy = 0;
    for (const ErrorPoint& p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        sxy += (p.x - mx) * (p.y - my);
    }
    // Written as a negation so that a NaN is turned away along with zero spread.
    if (!(sxx > 0)) {
        return std::nullopt;
    }
    double slope = sxy / sxx;
    std::vector<double> w(n), beta(n);
    Means means;
    bool settled = false;
    for (int round = 0; round < MostRounds && !settled; ++round) {
        means = {};
        for (std::size_t i = 0; i < n; ++i) {
            w[i] = 1 / VarianceAcross(points[i], slope);
            means.weight += w[i];
            means.x += w[i] * points[i].x;
            means.y += w[i] * points[i].y;
        }
        means.x /= means.weight;
        means.y /= means.weight;
        double up = 0, down = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const ErrorPoint& p = points[i];
            const double u = p.x - means.x;
            const double v = p.y - means.y;
            // The shift from the mean x to the point's adjusted place on the line; as xVariance
            // and covariance go to zero it tends to u, the measured offset.
            beta[i] =
                w[i] * (u * p.yVariance + slope * v * p.xVariance - (slope * u + v) * p.covariance);
            up += w[i] * beta[i] * v;
            down += w[i] * beta[i] * u;
        }
        const double next = up / down;
        // A zero denominator gives an infinity or NaN here, which ends the fit before it can reach
        // the weights.
        if (!std::isfinite(next)) {
            return std::nullopt;
        }
        // The test is relative: a slope near 2 settles once a round moves it by at most 2e-12.
        settled = std::abs(next - slope) <= SettledChange * std::max(std::abs(next), 1e-300);
        slope = next;
    }
    if (!settled) {
        return std::nullopt;
    }
    // The weights, means and betas at the final slope.
    means = {};
    // The loop left w and beta at the slope before its last update, so they are recomputed.
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = 1 / VarianceAcross(points[i], slope);
        means.weight += w[i];
        means.x += w[i] * points[i].x;
        means.y += w[i] * points[i].y;
    }
    means.x /= means.weight;
    means.y /= means.weight;
    // The adjusted abscissae x_i = X + beta_i, about their weighted mean.
    double adjustedMean = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ErrorPoint& p = points[i];
        const double u = p.x - means.x;
        const double v = p.y - means.y;
        beta[i] =
            w[i] * (u * p.yVariance + slope * v * p.xVariance - (slope * u + v) * p.covariance);
        adjustedMean += w[i] * beta[i];
    }
    adjustedMean /= means.weight;
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
        spread += w[i] * (beta[i] - adjustedMean) * (beta[i] - adjustedMean);
    }
    if (!(spread > 0)) {
        return std::nullopt;
    }
    YorkLineFit line;
    line.slope = slope;
    line.intercept = means.y - slope * means.x;
    const double xBar = means.x + adjustedMean;
    line.slopeVariance = 1 / spread;
    line.interceptVariance = 1 / means.weight + xBar * xBar * line.slopeVariance;
    // Slope and intercept errors are coupled through xBar: with xBar 2 and slope variance 0.01 the
    // covariance is -0.02.
    line.covariance = -xBar * line.slopeVariance;
    double chi2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = points[i].y - line.intercept - slope * points[i].x;
        chi2 += w[i] * r * r;
    }
    // At least three points were required above, so the divisor is 1 or more.
    line.chi2Reduced = chi2 / static_cast<double>(n - 2);
    return line;
}

} // namespace vorn::analysis
