#include "analysis/fit/Likelihood.h"

#include <cmath>
#include <math.h>

namespace vorn::analysis {

namespace {

// h(delta) = 2 (delta - ln(1 + delta)) / delta^2 with delta = (mu - y) / y, so that d = y delta^2 h
// and r = (mu - y) sqrt(h / y). Near delta = 0 the difference cancels: there its series.
// Far below the count (mu << y) delta is -1 plus a sliver that its rounding loses, while d
// depends on mu through ln(mu / y): there the logarithm of the ratio itself.
double H(double delta, double mean, double count) {
    if (std::abs(delta) < 1e-3) {
        return 1 - delta * (2.0 / 3 - delta * (0.5 - delta * 0.4));
    }
    const double logRatio = delta < -0.5 ? std::log(mean / count) : std::log1p(delta);
    return 2 * (delta - logRatio) / (delta * delta);
}

// A count this far below its mean adds y (ln(y / mu) - 1), under 1e-18 of mu, to the deviance's
// 2 mu: it rounds to zero, and is taken as zero, where delta = mu / y would overflow its square
// (a tail of 1e-250 counts).
bool RoundsToZero(double count, double mean) {
    return count <= 1e-20 * mean;
}

} // namespace

FlooredMean FloorMean(double mean, double floor) {
    if (mean >= floor) {
        return {mean, 1};
    }
    const double below = floor / (2 * floor - mean);
    return {floor * below, below * below};
}

PoissonResidual DevianceResidual(double count, double mean, double floor) {
    const FlooredMean mu = FloorMean(mean, floor);
    if (count <= 0 || RoundsToZero(count, mu.value)) {
        // d = 2 mu: r = sqrt(2 mu), dr/dmu = 1 / sqrt(2 mu).
        const double r = std::sqrt(2 * mu.value);
        return {r, mu.slope / r};
    }
    const double root = std::sqrt(H((mu.value - count) / count, mu.value, count) / count);
    return {(mu.value - count) * root, mu.slope / (mu.value * root)};
}

double DevianceTerm(double count, double mean, double floor) {
    const double mu = FloorMean(mean, floor).value;
    if (count <= 0 || RoundsToZero(count, mu)) {
        return 2 * mu;
    }
    const double delta = (mu - count) / count;
    return count * delta * delta * H(delta, mu, count);
}

double MinusTwoLogPoisson(double count, double mean, double floor) {
    const double mu = FloorMean(mean, floor).value;
    const double y = count > 0 ? count : 0;
    // lgamma_r, not std::lgamma: glibc's lgamma stores the sign of Gamma in the global signgam,
    // a data race between fits on parallel threads.
    int sign = 0;
    return 2 * (mu - (y > 0 ? y * std::log(mu) : 0) + lgamma_r(y + 1, &sign));
}

} // namespace vorn::analysis
