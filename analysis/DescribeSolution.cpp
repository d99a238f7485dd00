/*
 * Turns the solver's scaled parameters into the reported result. DescribeSolution first brings
 * parameters and covariance into the curve's unit, then builds every peak's model and values,
 * because isolating one peak means subtracting all the others. Each peak then gets its errors,
 * derived quantities and model-free estimates, and the background its natural coefficients. Errors
 * of derived quantities come from the same covariance by linear propagation; when it is
 * unavailable, the estimates are still reported, without errors.
 */
#include "analysis/DescribeSolution.h"

#include "analysis/BackgroundModel.h"
#include "analysis/FitStatistics.h"
#include "analysis/ModelFree.h"
#include "analysis/PeakModel.h"
#include "calc/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;
// Each pass halves the bracket: 100 K shrinks to about 1e-22 K after 80, far below the spacing of
// doubles at such temperatures, so no tolerance test is needed.
constexpr int HalfHeightBisections = 80;

// None for counts, which carry no charge; the caller then leaves charge and trap density unset.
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
    // Only the first two parameters of the exponential background scale with the curve; what
    // follows them must keep the factor 1. In the other backgrounds all parameters scale.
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

// The half-height temperatures of a peak model of height 1: below Tm by bisection from T0
// (none when the peak is already above half height there), above by doubling steps first.
std::optional<std::pair<double, double>> HalfHeights(const PeakModel& model, double t0, double tm,
                                                     double e) {
    auto above = [&](double t) { return model.Evaluate(t, nullptr) > 0.5; };
    if (above(t0)) {
        return std::nullopt;
    }
    // lo stays at or below half height and hi above it; the check at T0 guarantees this for the
    // lower end.
    double lo = t0, hi = tm;
    for (int i = 0; i < HalfHeightBisections; ++i) {
        const double mid = (lo + hi) / 2;
        (above(mid) ? hi : lo) = mid;
    }
    const double t1 = (lo + hi) / 2;
    // A quarter of k Tm^2/E, the natural width scale of such a peak: for Tm = 300 K and E = 1 eV
    // about 1.9 K, so the search tries Tm + 1.9, + 3.9, + 7.8 K and so on. Each failed try becomes
    // the new lower bound.
    double step = 0.25 * tm * tm / (KelvinPerElectronvolt * e);
    lo = tm;
    hi = tm + step;
    while (above(hi)) {
        lo = hi;
        step *= 2;
        hi = tm + step;
        // Ends the doubling for a peak that never falls to half height, once the step has
        // overflowed.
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

// The standard error of parameter i, from the diagonal of the row-major n by n covariance. A held
// parameter has none, and a negative or NaN variance fails the comparison and gives none either.
std::optional<double> Sigma(const std::optional<std::vector<double>>& covariance, int n, int i,
                            const std::vector<FixedSlot>& fixed) {
    if (!covariance || IsFixed(fixed, i)) {
        return std::nullopt;
    }
    const double variance = (*covariance)[i * n + i];
    return variance >= 0 ? std::optional<double>(std::sqrt(variance)) : std::nullopt;
}

} // namespace

FitStatistics SolutionStatistics(const SolutionContext& context, const Solution& solution) {
    std::vector<double> fitted = ModelValues(context.data, context.layout, solution.parameters);
    // The model was solved in scaled units, the measured values were not; both must agree before
    // they are compared.
    for (double& value : fitted) {
        value *= context.data.scale;
    }
    // Held parameters cost no degree of freedom: two first-order peaks with one held energy and no
    // background leave 5.
    const int free = context.layout.Size() - static_cast<int>(context.fixed.size());
    return ComputeStatistics(context.measured, fitted, context.weights, free);
}

FitResult DescribeSolution(const SolutionContext& context, const Solution& solution) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const int n = layout.Size();
    const bool general = data.kinetics == Kinetics::GeneralOrder;
    const double heatingRateSI = context.heatingRate / SecondsPerMinute;

    FitResult result;
    result.kinetics = data.kinetics;
    result.startTemperature = data.t0;
    result.endTemperature = data.t1;
    result.heatingRate = context.heatingRate;
    result.area = context.area;
    result.unit = context.unit;
    result.robust = data.robust;
    result.weights = context.weights;
    result.statistics = SolutionStatistics(context, solution);

    // The parameters and their covariance in the curve's unit.
    const std::vector<double> factors = UnitFactors(data, layout);
    // A copy, because the covariance below is computed from the solver's own scaled parameters.
    std::vector<double> p = solution.parameters;
    for (int i = 0; i < n; ++i) {
        p[i] *= factors[i];
    }
    std::optional<std::vector<double>> covariance =
        SolutionCovariance(data, layout, solution.parameters, context.fixed);
    const int free = result.statistics.freeParameters;
    const int points = result.statistics.points;
    // With no more points than free parameters the residual variance is undefined, so no errors
    // are reported.
    if (covariance && points > free) {
        // Ceres's cost is half the sum of squares, hence the 2. Each entry then takes the factors
        // of both its parameters: for a scale of 1e-9 the variance of Im is multiplied by 1e-18,
        // its covariance with Tm by 1e-9.
        const double variance = 2 * solution.cost / (points - free);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                (*covariance)[r * n + c] *= variance * factors[r] * factors[c];
            }
        }
    } else {
        covariance.reset();
    }

    std::vector<PeakModel> models;
    std::vector<std::vector<double>> shares;
    for (int k = 0; k < layout.peakCount; ++k) {
        const double* block = &p[layout.PeakOffset(k)];
        models.emplace_back(PeakParameters{block[TmIndex], block[ImIndex], block[EIndex],
                                           general ? block[OrderIndex] : 1.0},
                            data.t0, general);
        std::vector<double> share(data.temperatures.size());
        for (std::size_t i = 0; i < share.size(); ++i) {
            share[i] = models.back().Evaluate(data.temperatures[i], nullptr);
        }
        shares.push_back(std::move(share));
    }
    const BackgroundModel background(data.background, data.t0, data.t1);
    const double* backgroundParameters = &p[layout.BackgroundOffset()];

    for (int k = 0; k < layout.peakCount; ++k) {
        const int at = layout.PeakOffset(k);
        const double* block = &p[at];
        PeakResult peak;
        peak.tm = block[TmIndex];
        peak.im = block[ImIndex];
        peak.e = block[EIndex];
        peak.order = general ? block[OrderIndex] : 1.0;
        peak.tmSigma = Sigma(covariance, n, at + TmIndex, context.fixed);
        peak.imSigma = Sigma(covariance, n, at + ImIndex, context.fixed);
        peak.eSigma = Sigma(covariance, n, at + EIndex, context.fixed);
        if (general) {
            peak.orderSigma = Sigma(covariance, n, at + OrderIndex, context.fixed);
        }

        const PeakModel& model = models[k];
        // The model gives ln(nu/beta); multiplying by beta in K/s leaves nu in Hz.
        peak.nu = std::exp(model.LogNuOverBeta()) * heatingRateSI;
        if (covariance) {
            // ln nu depends on Tm, E and b; its gradient by central differences, each step a
            // millionth of the parameter.
            double variance = 0;
            // The entry for Im stays 0, since the frequency does not depend on the height; logNu
            // passes 1 for it.
            std::vector<double> gradient(layout.peakSize, 0.0);
            for (int j : {int(TmIndex), int(EIndex), int(OrderIndex)}) {
                // A first-order block has no order entry.
                if (j >= layout.peakSize) {
                    continue;
                }
                std::vector<double> up(block, block + layout.peakSize);
                std::vector<double> down = up;
                const double h = 1e-6 * std::abs(up[j]);
                up[j] += h;
                down[j] -= h;
                auto logNu = [&](const std::vector<double>& q) {
                    return PeakModel({q[TmIndex], 1, q[EIndex], general ? q[OrderIndex] : 1.0},
                                     data.t0, general)
                        .LogNuOverBeta();
                };
                gradient[j] = (logNu(up) - logNu(down)) / (2 * h);
            }
            // Includes the off-diagonal terms, because errors in Tm and E are correlated and the
            // diagonal alone would misstate the result.
            for (int r = 0; r < layout.peakSize; ++r) {
                for (int c = 0; c < layout.peakSize; ++c) {
                    variance += gradient[r] * gradient[c] * (*covariance)[(at + r) * n + at + c];
                }
            }
            // The variance is that of ln nu, so its root is a relative error and is multiplied by
            // nu. Rounding can leave a tiny negative sum, which is taken as 0.
            peak.nuSigma = peak.nu * std::sqrt(std::max(variance, 0.0));
        }

        peak.area = peak.im * model.AreaOverHeight();
        if (const auto amperes = AmperesPer(context.unit)) {
            // Area is current times kelvin; dividing by K/s leaves coulombs. An area of 20 nA K at
            // 6 K/min (0.1 K/s) gives 2e-7 C, which over 1 mm^2 is about 1.25e14 traps per cm^2.
            peak.charge = peak.area * *amperes / heatingRateSI;
            peak.trapDensity = *peak.charge /
                               (ElementaryCharge * context.area * SquareMetresPerSquareMillimetre) /
                               SquareCentimetresPerSquareMetre;
        }
        // HalfHeights compares with 0.5, so it needs the same peak at height 1.
        const PeakModel unitHeight({peak.tm, 1, peak.e, peak.order}, data.t0, general);
        if (const auto halves = HalfHeights(unitHeight, data.t0, peak.tm, peak.e)) {
            peak.fwhm = halves->second - halves->first;
            // The high-temperature share of the width: half heights at 290 and 307 K around Tm =
            // 300 K give 7/17 = 0.41.
            peak.symmetryFactor = (halves->second - peak.tm) / *peak.fwhm;
        }

        IsolatedPeak isolated;
        isolated.temperatures = data.temperatures;
        isolated.values = context.measured;
        // Subtracts the other peaks and the background from the measured values, so the estimates
        // see this peak together with the noise and any misfit.
        for (std::size_t i = 0; i < isolated.values.size(); ++i) {
            for (int j = 0; j < layout.peakCount; ++j) {
                if (j != k) {
                    isolated.values[i] -= shares[j][i];
                }
            }
            isolated.values[i] -=
                background.Evaluate(backgroundParameters, data.temperatures[i], nullptr);
        }
        isolated.tm = peak.tm;
        isolated.im = peak.im;
        // Points into models, which is complete before this loop and so no longer reallocates.
        isolated.model = &model;
        isolated.area = peak.area;
        isolated.smoothingHalfWidth = context.smoothingHalfWidth;
        peak.modelFree.initialRiseE = InitialRiseEnergy(isolated);
        // These estimates are made for first-order fits only, and Bucci-Fieschi also needs a
        // current rather than counts.
        if (!general) {
            peak.modelFree.peakShapeE = PeakShapeEnergy(isolated);
            if (context.unit != CurrentUnit::Counts) {
                if (const auto bf = BucciFieschi(isolated, heatingRateSI)) {
                    peak.modelFree.bucciFieschiE = bf->first;
                    peak.modelFree.bucciFieschiTau0 = bf->second;
                }
            }
        }
        result.peaks.push_back(peak);
    }
    // Sorted only now, because the loop above finds parameters and covariance by the solver's peak
    // index.
    std::stable_sort(result.peaks.begin(), result.peaks.end(),
                     [](const PeakResult& a, const PeakResult& b) { return a.tm < b.tm; });

    BackgroundResult& bg = result.background;
    bg.kind = data.background;
    // Already in the curve's unit, so EvaluateFit can hand them to BackgroundModel as they are.
    bg.modelParameters.assign(backgroundParameters, backgroundParameters + layout.backgroundSize);
    bg.coefficients = background.Natural(backgroundParameters);
    const auto jacobian = background.NaturalJacobian(backgroundParameters);
    for (std::size_t r = 0; r < jacobian.size(); ++r) {
        if (!covariance) {
            // Keeps one entry per natural coefficient even without a covariance.
            bg.sigmas.push_back(std::nullopt);
            continue;
        }
        // The variance of coefficient r: row r of the jacobian applied to both sides of the
        // background's covariance block.
        double variance = 0;
        const int at = layout.BackgroundOffset();
        for (int i = 0; i < layout.backgroundSize; ++i) {
            for (int j = 0; j < layout.backgroundSize; ++j) {
                variance += jacobian[r][i] * jacobian[r][j] * (*covariance)[(at + i) * n + at + j];
            }
        }
        bg.sigmas.push_back(std::sqrt(std::max(variance, 0.0)));
    }
    return result;
}

} // namespace vorn::analysis
