#include "analysis/fit/DescribeSolution.h"

#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/ParameterCovariance.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "calc/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;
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
    return std::nullopt;
}

// Which parameters carry the curve's unit (and were divided by the scale for the solver).
std::vector<double> UnitFactors(const FitData& data, const ModelLayout& layout) {
    std::vector<double> factors(layout.Size(), 1.0);
    for (int k = 0; k < layout.peakCount; ++k) {
        factors[layout.PeakOffset(k) + ImIndex] = data.scale;
    }
    const int amplitudes = data.background == Background::Exponential ? 2 : layout.backgroundSize;
    for (int j = 0; j < amplitudes; ++j) {
        factors[layout.BackgroundOffset() + j] = data.scale;
    }
    return factors;
}

bool IsFixed(const std::vector<FixedSlot>& fixed, int index) {
    return std::any_of(fixed.begin(), fixed.end(),
                       [index](const FixedSlot& slot) { return slot.index == index; });
}

// The covariance of the parameters in the curve's unit. Least squares: the inverse of J'J
// scaled by the residual variance. Poisson: the inverse of the Fisher information
// sum grad(mu) grad(mu)' / mu, which is J'J of least squares weighted by the fitted model, scaled
// by the dispersion where the counts scatter more than Poisson counts do. None when no degree of
// freedom is left.
std::optional<ParameterCovariance> Covariance(const SolutionContext& context,
                                              const Solution& solution,
                                              const FitStatistics& statistics) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const int points = statistics.points;
    const int free = statistics.freeParameters;
    if (points <= free) {
        return std::nullopt;
    }
    ParameterCovariance covariance;
    double variance = 1;
    if (data.likelihood == Likelihood::Poisson && !data.robust) {
        FitData fisher = data;
        fisher.likelihood = Likelihood::LeastSquares;
        const std::vector<double> model = ModelValues(data, layout, solution.parameters);
        for (std::size_t i = 0; i < model.size(); ++i) {
            fisher.weights[i] =
                data.weights[i] * std::sqrt(data.scale / std::max(model[i], data.poissonFloor));
        }
        covariance = SolutionCovariance(fisher, layout, solution.parameters, context.fixed);
        variance = std::max(1.0, statistics.dispersion.value_or(1.0));
    } else {
        covariance = SolutionCovariance(data, layout, solution.parameters, context.fixed);
        variance = 2 * solution.cost / (points - free);
    }
    const std::vector<double> factors = UnitFactors(data, layout);
    const int n = layout.Size();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            covariance.matrix[static_cast<std::size_t>(r) * n + c] *=
                variance * factors[r] * factors[c];
        }
    }
    return covariance;
}

std::optional<double> Sigma(const std::optional<ParameterCovariance>& covariance, int i) {
    if (!covariance || !covariance->Has(i)) {
        return std::nullopt;
    }
    const double variance = covariance->At(i, i);
    return variance >= 0 && std::isfinite(variance) ? std::optional<double>(std::sqrt(variance))
                                                    : std::nullopt;
}

// The half-height temperatures of a peak model of height 1: below Tm by bisection from T0
// (none when the peak is already above half height there), above by doubling steps first.
std::optional<std::pair<double, double>> HalfHeights(const PeakModel& model, double t0, double tm,
                                                     double e) {
    auto above = [&](double t) { return model.Evaluate(t, nullptr) > 0.5; };
    if (above(t0)) {
        return std::nullopt;
    }
    double lo = t0, hi = tm;
    for (int i = 0; i < HalfHeightBisections; ++i) {
        const double mid = (lo + hi) / 2;
        (above(mid) ? hi : lo) = mid;
    }
    const double t1 = (lo + hi) / 2;
    double step = 0.25 * tm * tm / (KelvinPerElectronvolt * e);
    lo = tm;
    hi = tm + step;
    while (above(hi)) {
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

// nu (s' in general order) from the maximum condition, and its standard error from the
// covariance of Tm, E and b through the gradient of ln nu by central differences, each step a
// millionth of the parameter.
void DescribeFrequency(PeakResult& peak, const double* block, int at,
                       const SolutionContext& context,
                       const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const bool general = data.kinetics == Kinetics::GeneralOrder;
    const double heatingRateSI = context.heatingRate / SecondsPerMinute;
    auto logNu = [&](const std::vector<double>& q) {
        return PeakModel({q[TmIndex], 1, q[EIndex], general ? q[OrderIndex] : 1.0}, data.t0,
                         general)
            .LogNuOverBeta();
    };
    const std::vector<double> p(block, block + layout.peakSize);
    peak.nu = std::exp(logNu(p)) * heatingRateSI;
    const bool determined = covariance && covariance->Has(at + TmIndex) &&
                            covariance->Has(at + EIndex) &&
                            (!general || covariance->Has(at + OrderIndex));
    if (!determined) {
        return;
    }
    std::vector<double> gradient(layout.peakSize, 0.0);
    for (int j : {int(TmIndex), int(EIndex), int(OrderIndex)}) {
        if (j >= layout.peakSize) {
            continue;
        }
        std::vector<double> up = p, down = p;
        const double h = 1e-6 * std::abs(p[j]);
        up[j] += h;
        down[j] -= h;
        gradient[j] = (logNu(up) - logNu(down)) / (2 * h);
    }
    double variance = 0;
    for (int r = 0; r < layout.peakSize; ++r) {
        for (int c = 0; c < layout.peakSize; ++c) {
            variance += gradient[r] * gradient[c] * covariance->At(at + r, at + c);
        }
    }
    peak.nuSigma = peak.nu * std::sqrt(std::max(variance, 0.0));
}

// One peak from its block of parameters in the curve's unit.
PeakResult DescribePeak(const double* block, int at, const SolutionContext& context,
                        const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const bool general = data.kinetics == Kinetics::GeneralOrder;
    PeakResult peak;
    peak.tm = block[TmIndex];
    peak.im = block[ImIndex];
    peak.e = block[EIndex];
    peak.order = general ? block[OrderIndex] : 1.0;
    peak.tmSigma = Sigma(covariance, at + TmIndex);
    peak.imSigma = Sigma(covariance, at + ImIndex);
    peak.eSigma = Sigma(covariance, at + EIndex);
    if (general) {
        peak.orderSigma = Sigma(covariance, at + OrderIndex);
    }
    for (const auto& [index, quantity] :
         {std::pair{TmIndex, PeakQuantity::Tm}, std::pair{ImIndex, PeakQuantity::Im},
          std::pair{EIndex, PeakQuantity::E}, std::pair{OrderIndex, PeakQuantity::Order}}) {
        if (IsFixed(context.fixed, at + index)) {
            peak.held.push_back(quantity);
        }
    }
    DescribeFrequency(peak, block, at, context, covariance);

    const PeakModel model({peak.tm, peak.im, peak.e, peak.order}, data.t0, general);
    peak.area = peak.im * model.AreaOverHeight();
    if (const auto amperes = AmperesPer(context.unit)) {
        const double heatingRateSI = context.heatingRate / SecondsPerMinute;
        peak.charge = peak.area * *amperes / heatingRateSI;
        peak.trapDensity =
            *peak.charge /
            (codata::ElementaryCharge * context.area * SquareMetresPerSquareMillimetre) /
            SquareCentimetresPerSquareMetre;
    }
    const PeakModel unitHeight({peak.tm, 1, peak.e, peak.order}, data.t0, general);
    if (const auto halves = HalfHeights(unitHeight, data.t0, peak.tm, peak.e)) {
        peak.fwhm = halves->second - halves->first;
        peak.symmetryFactor = (halves->second - peak.tm) / *peak.fwhm;
    }
    return peak;
}

// The background's natural coefficients with their standard errors through the Jacobian of the
// change of coordinates.
BackgroundResult DescribeBackground(const double* parameters, const SolutionContext& context,
                                    const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const BackgroundModel background(data.background, data.t0, data.t1);
    BackgroundResult bg;
    bg.kind = data.background;
    bg.modelParameters.assign(parameters, parameters + layout.backgroundSize);
    bg.coefficients = background.Natural(parameters);
    const auto jacobian = background.NaturalJacobian(parameters);
    const int at = layout.BackgroundOffset();
    for (std::size_t r = 0; r < jacobian.size(); ++r) {
        // Each natural coefficient needs the coordinates it depends on.
        bool determined = covariance.has_value();
        for (int i = 0; i < layout.backgroundSize && determined; ++i) {
            determined = jacobian[r][i] == 0 || covariance->Has(at + i);
        }
        if (!determined) {
            bg.sigmas.push_back(std::nullopt);
            continue;
        }
        double variance = 0;
        for (int i = 0; i < layout.backgroundSize; ++i) {
            for (int j = 0; j < layout.backgroundSize; ++j) {
                if (jacobian[r][i] != 0 && jacobian[r][j] != 0) {
                    variance += jacobian[r][i] * jacobian[r][j] * covariance->At(at + i, at + j);
                }
            }
        }
        bg.sigmas.push_back(std::sqrt(std::max(variance, 0.0)));
    }
    return bg;
}

} // namespace

FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution) {
    std::vector<double> fitted = ModelValues(context.data, context.layout, solution.parameters);
    for (double& value : fitted) {
        value *= context.data.scale;
    }
    const int free = context.layout.Size() - static_cast<int>(context.fixed.size());
    return ComputeStatistics(context.measured, fitted, context.multiplicity,
                             context.data.likelihood,
                             context.data.poissonFloor * context.data.scale, free);
}

FitResult DescribeSolution(const SolutionContext& context, const Solution& solution) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;

    FitResult result;
    result.kinetics = data.kinetics;
    result.startTemperature = data.t0;
    result.endTemperature = data.t1;
    result.heatingRate = context.heatingRate;
    result.area = context.area;
    result.unit = context.unit;
    result.robust = data.robust;
    result.likelihood = data.likelihood;
    result.statistics = SolutionStatistics(context, solution);

    const std::optional<ParameterCovariance> covariance =
        Covariance(context, solution, result.statistics);
    const std::vector<double> factors = UnitFactors(data, layout);
    std::vector<double> p = solution.parameters;
    for (int i = 0; i < layout.Size(); ++i) {
        p[i] *= factors[i];
    }
    for (int k = 0; k < layout.peakCount; ++k) {
        const int at = layout.PeakOffset(k);
        result.peaks.push_back(DescribePeak(&p[at], at, context, covariance));
    }
    std::stable_sort(result.peaks.begin(), result.peaks.end(),
                     [](const PeakResult& a, const PeakResult& b) { return a.tm < b.tm; });
    result.background = DescribeBackground(&p[layout.BackgroundOffset()], context, covariance);
    return result;
}

} // namespace vorn::analysis
