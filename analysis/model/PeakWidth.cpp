/*
 * Finds where a peak crosses half its height on either side of Tm, and from that its width. Both
 * sides bisect, which needs no derivative but does need a bracket.
 */
#include "analysis/model/PeakWidth.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

namespace {

// 80 halvings shrink a 100 K bracket to about 1e-22 K, below the spacing of doubles there, so no
// tolerance test is needed.
constexpr int HalfHeightBisections = 80;

} // namespace

std::optional<std::pair<double, double>> HalfHeightTemperatures(const PeakModel& unitHeight,
                                                                double startTemperature) {
    const double t0 = startTemperature;
    const double tm = unitHeight.Parameters().tm;
    const double e = unitHeight.Parameters().e;
    auto above = [&](double t) { return unitHeight.Evaluate(t, nullptr) > 0.5; };
    if (above(t0)) {
        return std::nullopt;
    }
    double lo = t0, hi = tm;
    for (int i = 0; i < HalfHeightBisections; ++i) {
        const double mid = (lo + hi) / 2;
        (above(mid) ? hi : lo) = mid;
    }
    const double t1 = (lo + hi) / 2;
    // A quarter of k Tm^2/E, in kelvin: for Tm = 500 K and E = 1 eV about 5.4 K, then 10.8, 21.5
    // and so on from Tm.
    double step = 0.25 * tm * tm / (KelvinPerElectronvolt * e);
    lo = tm;
    hi = tm + step;
    while (above(hi)) {
        // The last point still above half height becomes the lower end, so the bracket keeps
        // holding the crossing.
        lo = hi;
        step *= 2;
        hi = tm + step;
        if (!std::isfinite(hi)) {
            return std::nullopt;
        }
    }
    for (int i = 0; i < HalfHeightBisections; ++i) {
        const double mid = (lo + hi) / 2;
        (above(mid) ? lo : hi) = mid;
    }
    return std::pair{t1, (lo + hi) / 2};
}

std::optional<double> FullWidthAtHalfHeight(const PeakParameters& peak, double startTemperature) {
    PeakParameters unit = peak;
    // The search compares with 0.5, so the height must be 1; the width does not depend on Im.
    unit.im = 1;
    const auto halves = HalfHeightTemperatures(PeakModel(unit, startTemperature), startTemperature);
    if (!halves) {
        return std::nullopt;
    }
    return halves->second - halves->first;
}

} // namespace vorn::analysis
