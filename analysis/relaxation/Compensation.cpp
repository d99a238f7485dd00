/*
 * Fits a straight line through the (E, ln tau0) points, reads the compensation point off its slope
 * and intercept, then judges whether the points' spread and the slope's sign stand out from the
 * errors.
 */
#include "analysis/relaxation/Compensation.h"

#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

std::optional<CompensationResult> FindCompensation(const std::vector<ErrorPoint>& points) {
    const std::optional<YorkLineFit> line = FitYorkLine(points);
    if (!line) {
        return std::nullopt;
    }
    const double widening = std::max(1.0, line->chi2Reduced);
    CompensationResult c;
    c.points = static_cast<int>(points.size());
    c.slope = line->slope;
    c.slopeSigma = std::sqrt(widening * line->slopeVariance);
    c.intercept = line->intercept;
    c.interceptSigma = std::sqrt(widening * line->interceptVariance);
    c.chi2Reduced = line->chi2Reduced;
    // slope = -1/(k Tc), k in eV/K: Tc = -(q/k_B) / slope.
    if (c.slope < 0) {
        // Set just for a falling line: a slope of -40 per eV gives Tc of about 11604.5/40 = 290 K.
        c.tc = -KelvinPerElectronvolt / c.slope;
        c.tcSigma = KelvinPerElectronvolt * c.slopeSigma / (c.slope * c.slope);
        c.tauC = std::exp(c.intercept);
        c.logTauCSigma = c.interceptSigma;
    }
    double mean = 0, errors = 0;
    for (const ErrorPoint& p : points) {
        mean += p.x;
        errors += p.xVariance;
    }
    const double n = static_cast<double>(points.size());
    mean /= n;
    double spread = 0;
    for (const ErrorPoint& p : points) {
        spread += (p.x - mean) * (p.x - mean);
    }
    c.spreadOverErrors = std::sqrt(spread / (n - 1)) / std::sqrt(errors / n);
    // Spread is tested first, so points bunched within their errors get WithinErrors whatever the
    // slope. A slope of -10 with sigma 4 gives -10 + 3 * 4 = 2, not below 0, hence NoConvergence.
    if (c.spreadOverErrors < SignificantSpread) {
        c.verdict = CompensationVerdict::WithinErrors;
    } else if (!(c.slope + SignificantSlope * c.slopeSigma < 0)) {
        c.verdict = CompensationVerdict::NoConvergence;
    } else {
        c.verdict = CompensationVerdict::Significant;
    }
    return c;
}

} // namespace vorn::analysis
