/*
 * Turns one peak's block of parameters into the quantities reported for it. Values and standard
 * errors are read straight from the block and the covariance, and DescribeFrequency adds the
 * frequency factor. Two peak models then give the rest: one of the real height for the area, and
 * from it the charge and trap density, and one of height 1 for the half-height temperatures, and
 * from them the width and symmetry.
 */
#include "analysis/fit/DescribePeak.h"

#include "analysis/fit/EscapeFrequency.h"
#include "analysis/fit/ScaledCovariance.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "calc/PhysicalConstants.h"

#include <cmath>
#include <utility>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;
// Eighty halvings shrink the bracket by 2^80, well past the 53 bits of a double, so no tolerance
// is needed.
constexpr int HalfHeightBisections = 80;

std::optional<double> AmperesPer(CurrentUnit unit) {
    switch (unit) {
    case CurrentUnit::Nanoampere:
        return 1e-9;
    case CurrentUnit::Picoampere:
        return 1e-12;
    case CurrentUnit::Microampere:
        return 1e-6;
    case CurrentUnit::Ampere:
        return 1.0;
    case CurrentUnit::Counts:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators; like counts, it yields no charge.
    return std::nullopt;
}

// The half-height temperatures of a peak model of height 1: below Tm by bisection from T0
// (none when the peak is already above half height there), above by doubling steps first.
std::optional<std::pair<double, double>> HalfHeights(const PeakModel& model, double t0, double tm,
                                                     double e) {
    auto above = [&](double t) { return model.Evaluate(t, nullptr) > 0.5; };
    if (above(t0)) {
        return std::nullopt;
    }
    // Below the maximum the curve rises, so lo stays at or under half height and hi above it;
    // above the maximum the roles swap.
    double lo = t0, hi = tm;
    for (int i = 0; i < HalfHeightBisections; ++i) {
        const double mid = (lo + hi) / 2;
        (above(mid) ? hi : lo) = mid;
    }
    const double t1 = (lo + hi) / 2;
    // The first step follows the peak's natural width, Tm^2 / (E/k): for Tm = 500 K and E = 1 eV
    // it is about 5.4 K.
    double step = 0.25 * tm * tm / (KelvinPerElectronvolt * e);
    lo = tm;
    hi = tm + step;
    while (above(hi)) {
        // The old end is still above half height, so it becomes the lower end of the bracket. The
        // ends tried lie 1, 2, 4... first steps above Tm.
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

} // namespace

PeakResult DescribePeak(const double* block, int at, const SolutionContext& context,
                        const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const bool general = data.kinetics == Kinetics::GeneralOrder;
    PeakResult peak;
    const PeakParameters values = context.layout.PeakFromBlock(block);
    peak.tm = values.tm;
    peak.im = values.im;
    peak.e = values.e;
    peak.order = values.order;
    peak.tmSigma = Sigma(covariance, at + TmIndex);
    peak.imSigma = Sigma(covariance, at + ImIndex);
    peak.eSigma = Sigma(covariance, at + EIndex);
    if (general) {
        // A first-order block has no order parameter, so the order gets no error there.
        peak.orderSigma = Sigma(covariance, at + OrderIndex);
    }
    for (const auto& [index, quantity] :
         {std::pair{TmIndex, PeakQuantity::Tm}, std::pair{ImIndex, PeakQuantity::Im},
          std::pair{EIndex, PeakQuantity::E}, std::pair{OrderIndex, PeakQuantity::Order}}) {
        if (IsHeld(context, at + index)) {
            peak.held.push_back(quantity);
        }
    }
    DescribeFrequency(peak, block, at, context, covariance);

    const PeakModel model({peak.tm, peak.im, peak.e, peak.order}, data.heatingStart, general);
    peak.area = peak.im * model.AreaOverHeight();
    if (const auto amperes = AmperesPer(context.unit)) {
        // K/min to K/s, so that dividing an area in A K by it leaves ampere seconds, which are
        // coulombs: 600 nA K at 60 K/min is 6e-7 C.
        const double heatingRateSI = context.heatingRate / SecondsPerMinute;
        peak.charge = peak.area * *amperes / heatingRateSI;
        // Charge over the elementary charge counts the carriers; the sample area goes from mm^2 to
        // m^2, and the last division makes the density one per cm^2.
        peak.trapDensity =
            *peak.charge /
            (codata::ElementaryCharge * context.area * SquareMetresPerSquareMillimetre) /
            SquareCentimetresPerSquareMetre;
    }
    // Height 1 lets HalfHeights compare with 0.5 whatever the unit. Width and symmetry stay unset
    // if either half-height point cannot be found.
    const PeakModel unitHeight({peak.tm, 1, peak.e, peak.order}, data.heatingStart, general);
    if (const auto halves = HalfHeights(unitHeight, data.heatingStart, peak.tm, peak.e)) {
        peak.fwhm = halves->second - halves->first;
        // The share of the width above Tm: half heights at 480 K and 516 K around Tm = 500 K give
        // 16 / 36 = 0.44.
        peak.symmetryFactor = (halves->second - peak.tm) / *peak.fwhm;
    }
    return peak;
}

} // namespace vorn::analysis
