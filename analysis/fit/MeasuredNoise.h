#pragma once

#include <optional>
#include <vector>

namespace vorn::analysis {

// The noise of a curve measured without a model. A fit's own residuals hold the noise and the
// model's misfit together: on measured curves, whose peaks no kinetics describes exactly, the
// misfit is often the larger. The fourth difference of neighbouring points
//     d = (y[i-2] - 4 y[i-1] + 6 y[i] - 4 y[i+1] + y[i+2]) / sqrt(70)
// holds the noise alone where the curve is sampled finely (a peak many points wide has a fourth
// difference far below its noise), and has the variance of one point's noise when the noise of
// neighbours is independent. Grouped by the curve's level, the mean of d^2 against the mean level
// gives the variance function: Poisson counts have variance = level, a smoothed curve much less,
// a current one variance at every level.
struct NoiseLevel {
    double level = 0;    // the mean of the values in the group
    double variance = 0; // of one point's value (of a point read, for an average of several)
    int points = 0;
};

struct MeasuredNoise {
    // The groups, from the lowest level up; empty when the curve has too few points to tell.
    std::vector<NoiseLevel> levels;
    // The mean over the points of variance / level, among the points of a positive level: what
    // the dispersion of a Poisson fit would be if the model described the curve exactly (1 for
    // raw counts).
    std::optional<double> poissonRatio;
    // The mean variance over the points: what the residual variance of a least-squares fit would
    // be if the model described the curve exactly.
    std::optional<double> meanVariance;
    // variance = scale * level^exponent fitted to the groups of a positive level (weighted by
    // their points); none when the levels span less than a factor of 4, which does not tell the
    // exponent.
    std::optional<double> exponent;
    std::optional<double> exponentSigma;

    // Whether the variance grows as the level does, as counting noise does: the exponent within
    // 0.7-1.3 by its standard error (or not measurable, the levels too alike to tell).
    bool ProportionalToLevel() const;
    // The variance of one point's value at `level`: the groups' variances interpolated in the
    // logarithms of level and variance, held at the ends beyond the lowest and highest groups.
    std::optional<double> VarianceAt(double level) const;
};

// `multiplicity` (empty: 1 everywhere): how many points read each value averages; its variance is
// that of one point read over it, and the result is per point read.
MeasuredNoise MeasureNoise(const std::vector<double>& values,
                           const std::vector<double>& multiplicity = {});

} // namespace vorn::analysis
