#pragma once

#include "analysis/SeriesFit.h"

#include <vector>

namespace vorn::analysis {

// The straight line y = a + b x through a peak's heating-rate points, x = 1/Tm and
// y = ln(Tm^2/beta), by weighted least squares. Each point's error comes from its Tm alone, which
// moves it along (dx, dy) = sigma_Tm (-1/Tm^2, 2/Tm): its variance about the line is
// sigma_Tm^2 (2/Tm + b/Tm^2)^2 (the effective variance, iterated with b). Without every
// sigma_Tm the points weigh alike and the scatter gives the errors.
struct HeatingRateLineFit {
    double slope = 0;     // b = E/k, K
    double intercept = 0; // a = ln(E/(k nu))
    double slopeVariance = 0;
    double interceptVariance = 0;
    double covariance = 0;
    double r2 = 0;
    // The points' scatter about the line over what their errors allow, per degree of freedom;
    // the variances above are widened by it where it exceeds 1.
    double chi2Reduced = 0;
    // Whether the scatter is beyond the errors: chi-square above its 99.9 % point (with errors),
    // or R^2 below 0.999 (without).
    bool notStraight = false;
    bool weighted = false;
};

// At least three points of two or more different 1/Tm.
HeatingRateLineFit FitHeatingRateLine(const std::vector<HeatingRatePoint>& points);

} // namespace vorn::analysis
