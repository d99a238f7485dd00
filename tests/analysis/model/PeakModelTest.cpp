#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include "calc/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"

#include "tests/analysis/KineticsShortNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::analysis {
namespace {

using namespace testing;

struct ModelCase {
    const char* name;
    PeakParameters peak;
    double t0;
};

// clang-format off
const ModelCase ModelCases[] = {
    {"first order, typical",             {378, 0.0138, 0.8, 1, First}, 200},
    {"first order, high energy",         {480, 2.5, 2.2, 1, First}, 300},
    {"first order, low energy, wide",    {350, 1, 0.15, 1, First}, 100},
    {"first order, peak near T0",        {305, 1, 1.0, 1, First}, 300},
    {"first order, x beyond 700 at T0",  {200, 1, 4.8, 1, First}, 75},
    {"general order, b near 1",          {420, 1, 1.1, 1.001, General}, 300},
    {"general order, b 1.5",             {420, 3, 1.1, 1.5, General}, 300},
    {"general order, second order",      {500, 1, 1.6, 2.0, General}, 350},
    {"general order, b 3",               {450, 1, 1.2, 3.0, General}, 300},
    {"mixed order, alpha small",         {420, 1, 1.1, 0.01, Mixed}, 300},
    {"mixed order, alpha 0.5",           {420, 2, 1.1, 0.5, Mixed}, 300},
    {"mixed order, alpha near 1",        {480, 1, 1.4, 0.99, Mixed}, 320},
    {"OTOR, little retrapping",          {420, 1, 1.1, 1e-3, Otor}, 300},
    {"OTOR, R 0.3",                      {420, 5, 1.1, 0.3, Otor}, 300},
    {"OTOR, R near 1 below",             {430, 1, 1.2, 0.9995, Otor}, 300},
    {"OTOR, R 1",                        {430, 1, 1.2, 1.0, Otor}, 300},
    {"OTOR, R 4",                        {450, 1, 1.3, 4, Otor}, 300},
    {"OTOR, strong retrapping",          {450, 1, 1.3, 500, Otor}, 300},
    {"Gaussian, narrow",                 {400, 1, 1.0, 0.003, Gaussian}, 300},
    {"Gaussian, about kT",               {400, 1, 1.0, 0.035, Gaussian}, 300},
    {"Gaussian, wide",                   {420, 2, 1.2, 0.1, Gaussian}, 320},
    {"exponential, narrow",              {400, 1, 1.0, 0.005, Exponential}, 300},
    {"exponential, wide",                {420, 1, 1.0, 0.08, Exponential}, 250},
};
// clang-format on

bool HasOwnParameter(Kinetics k) {
    return k != Kinetics::FirstOrder;
}

std::vector<double> Parameters(const PeakParameters& p) {
    std::vector<double> v = {p.tm, p.im, p.e};
    if (HasOwnParameter(p.kinetics)) {
        v.push_back(p.parameter);
    }
    return v;
}

PeakParameters FromParameters(const std::vector<double>& v, Kinetics k) {
    return {v[TmIndex], v[ImIndex], v[EIndex], HasOwnParameter(k) ? v[KineticIndex] : 1.0, k};
}

// The analytic derivatives against central differences, everywhere on the curve from T0 to
// far past the peak (where the high side has fallen to nothing).
TEST(PeakModel, DerivativesMatchCentralDifferences) {
    for (const ModelCase& c : ModelCases) {
        SCOPED_TRACE(c.name);
        const PeakModel model(c.peak, c.t0);
        const std::vector<double> p = Parameters(c.peak);
        const double width = c.peak.tm * c.peak.tm / (KelvinPerElectronvolt * c.peak.e);
        for (double t = c.t0; t < c.peak.tm + 8 * width; t += width / 7) {
            double analytic[4] = {};
            const double value = model.Evaluate(t, analytic);
            ASSERT_TRUE(std::isfinite(value)) << t;
            for (std::size_t j = 0; j < p.size(); ++j) {
                // The parameter's step: relative, except for R near 1, where the step must not
                // cross it.
                const double h = 1e-6 * std::abs(p[j]);
                std::vector<double> up = p, down = p;
                up[j] += h;
                down[j] -= h;
                const double numeric =
                    (PeakModel(FromParameters(up, c.peak.kinetics), c.t0).Evaluate(t, nullptr) -
                     PeakModel(FromParameters(down, c.peak.kinetics), c.t0).Evaluate(t, nullptr)) /
                    (2 * h);
                // Relative to the size the derivative has near the peak, Im over the parameter.
                const double typical = c.peak.im / std::max(std::abs(p[j]) * 1e-3, 1e-3);
                EXPECT_NEAR(analytic[j], numeric, 2e-6 * typical + 1e-6 * std::abs(numeric))
                    << "T " << t << " parameter " << j;
            }
        }
    }
}

// The frequency's derivatives, which a fit across heating rates inverts for Tm, against central
// differences.
TEST(PeakModel, FrequencyDerivativesMatchCentralDifferences) {
    for (const ModelCase& c : ModelCases) {
        SCOPED_TRACE(c.name);
        const std::array<double, 3> analytic = PeakModel(c.peak, c.t0).LogNuOverBetaGradient();
        const double values[3] = {c.peak.tm, c.peak.e, c.peak.parameter};
        for (int j = 0; j < (HasOwnParameter(c.peak.kinetics) ? 3 : 2); ++j) {
            const double h = 1e-6 * values[j];
            auto at = [&](double delta) {
                PeakParameters p = c.peak;
                (j == 0 ? p.tm : j == 1 ? p.e : p.parameter) += delta;
                return PeakModel(p, c.t0).LogNuOverBeta();
            };
            const double numeric = (at(h) - at(-h)) / (2 * h);
            EXPECT_NEAR(analytic[static_cast<std::size_t>(j)], numeric,
                        1e-6 * std::abs(numeric) + 1e-7 / values[j])
                << j;
        }
    }
}

TEST(PeakModel, TheMaximumIsImAtTm) {
    for (const ModelCase& c : ModelCases) {
        SCOPED_TRACE(c.name);
        const PeakModel model(c.peak, c.t0);
        // A distribution's sum at T counts a level that has released less than 1e-11 of the
        // curve as full; at Tm every level is summed.
        const bool distribution = c.peak.kinetics == Gaussian || c.peak.kinetics == Exponential;
        EXPECT_NEAR(model.Evaluate(c.peak.tm, nullptr) / c.peak.im, 1.0,
                    distribution ? 1e-10 : 1e-12);
        for (double dt : {-0.5, -0.05, 0.05, 0.5}) {
            if (c.peak.tm + dt >= c.t0) {
                EXPECT_LT(model.Evaluate(c.peak.tm + dt, nullptr), c.peak.im) << dt;
            }
        }
    }
}

// Each kinetics tends to a simpler one at the end of its parameter's range: general order and
// OTOR with R -> 0 and mixed order with alpha -> 0 to first order, a distribution of width -> 0
// to its single level; OTOR at R = 1 and mixed order as alpha -> 1 to second order. The gap
// closes in proportion to the distance from the limit (to its square for the widths, which
// enter as sigma^2).
TEST(PeakModel, EachKineticsMeetsItsLimits) {
    struct Limit {
        const char* name;
        Kinetics kinetics;
        double parameter;
        Kinetics limit;
        double limitParameter;
        double tolerance;
        // ln of the limit's frequency factor over the kinetics': mixed order's s' m is second
        // order's s' n0 times m/n0 = (1 - alpha)/alpha.
        double logFrequencyRatio = 0;
    };
    // clang-format off
    const Limit limits[] = {
        {"general order, b 1.001",      General, 1.001, First, 1, 5e-3},
        {"general order, b 1.00001",    General, 1.00001, First, 1, 5e-5},
        {"mixed order, alpha 1e-3",     Mixed, 1e-3, First, 1, 5e-3},
        {"mixed order, alpha 1e-6",     Mixed, 1e-6, First, 1, 5e-6},
        {"mixed order, alpha 0.999",    Mixed, 0.999, General, 2, 5e-3, std::log(0.999 / 0.001)},
        {"mixed order, alpha 0.99999",  Mixed, 0.99999, General, 2, 5e-5,
                                        std::log(0.99999 / 0.00001)},
        {"OTOR, R 1e-3",                Otor, 1e-3, First, 1, 5e-3},
        {"OTOR, R 1e-6",                Otor, 1e-6, First, 1, 5e-6},
        {"OTOR, R 1",                   Otor, 1, General, 2, 1e-12},
        {"OTOR, R 1 - 1e-7",            Otor, 1 - 1e-7, General, 2, 1e-6},
        {"OTOR, R 1 + 1e-7",            Otor, 1 + 1e-7, General, 2, 1e-6},
        {"Gaussian, sigma 1e-3",        Gaussian, 1e-3, First, 1, 2e-3},
        {"exponential, w 1e-4",         Exponential, 1e-4, First, 1, 2e-3},
    };
    // clang-format on
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.name);
        const PeakModel model({420, 1, 1.1, l.parameter, l.kinetics}, 300);
        const PeakModel reference({420, 1, 1.1, l.limitParameter, l.limit}, 300);
        for (double t = 300; t < 520; t += 2) {
            EXPECT_NEAR(model.Evaluate(t, nullptr), reference.Evaluate(t, nullptr), l.tolerance)
                << t;
        }
        EXPECT_NEAR(model.LogNuOverBeta() + l.logFrequencyRatio, reference.LogNuOverBeta(),
                    2 * l.tolerance);
        EXPECT_NEAR(model.AreaOverHeight() / reference.AreaOverHeight(), 1, 2 * l.tolerance);
    }
}

// The area and the remaining share against a fine trapezoid sum of the model itself: the sum
// from T0 to some T plus the share the model says lies beyond T is the whole area.
TEST(PeakModel, AreaAndRemainingShareMatchTheIntegral) {
    for (const ModelCase& c : ModelCases) {
        SCOPED_TRACE(c.name);
        const PeakModel model(c.peak, c.t0);
        const double width = c.peak.tm * c.peak.tm / (KelvinPerElectronvolt * c.peak.e);
        const double h = width / 2000;
        const double area = model.AreaOverHeight() * c.peak.im;
        double sum = 0;
        double t = c.t0;
        for (double end :
             {c.peak.tm - width, c.peak.tm, c.peak.tm + width, c.peak.tm + 5 * width}) {
            for (; t + h <= end; t += h) {
                sum += h / 2 * (model.Evaluate(t, nullptr) + model.Evaluate(t + h, nullptr));
            }
            EXPECT_NEAR((sum + area * model.RemainingFraction(t)) / area, 1.0, 1e-6) << t;
        }
    }
}

struct CalculatedPeak {
    MeasuredCurve curve;
    PeakModel model;
};

// The default level of the form computed by the calculation with step h, and the exact model of
// the same level: Tm from the maximum condition, Im from the released charge q Nt S, which is
// the area over the heating rate. The model's E is the calculation's exponent E q/k in the
// analysis' exact e/k.
CalculatedPeak CalculatedDefaultLevel(double h) {
    const testing::TrapLevel level = {1e13, 0.8, 1e8};
    const double tm = testing::PeakTemperature(level, 2);
    const double e =
        0.8 * (vorn::ElementaryCharge / vorn::BoltzmannConstant) / KelvinPerElectronvolt;
    const PeakModel unit({tm, 1, e, 1}, 200);
    const double charge = vorn::ElementaryCharge * 1e13 * vorn::SquareCentimetresPerSquareMetre *
                          vorn::SquareMetresPerSquareMillimetre;
    const double im = charge * (2.0 / 60) * 1e9 / unit.AreaOverHeight();
    return {testing::CalculatedCurve({level}, {200, 450, 2, 1, h}), PeakModel({tm, im, e, 1}, 200)};
}

// The calculation's curve is the same physics with the integral a trapezoid sum of step h. Where
// its sum reaches T the two differ by the trapezoid rule's error, which falls as h^2 (to
// rounding at h = 0.001); with h = 0.1 the calculation's stopping rule (trapezoids while
// T - h >= T', with T' carrying the rounding of its additions) leaves out the last trapezoid,
// and its curve is the model's with the integral ending at T - h.
TEST(PeakModel, MatchesTheCalculationToTheTrapezoidError) {
    for (double h : {0.02, 0.01, 0.005, 0.001}) {
        const CalculatedPeak c = CalculatedDefaultLevel(h);
        double error = 0;
        for (std::size_t i = 0; i < c.curve.temperatures.size(); ++i) {
            const double exact = c.model.Evaluate(c.curve.temperatures[i], nullptr);
            if (exact > 1e-3 * 0.0137) {
                error = std::max(error, std::abs(c.curve.values[i] / exact - 1));
            }
        }
        EXPECT_LT(error, 3e-3 * h * h + 1e-9) << h;
        if (h > 0.001) {
            EXPECT_GT(error, 1e-3 * h * h) << h;
        }
    }

    const double h = 0.1;
    const CalculatedPeak c = CalculatedDefaultLevel(h);
    for (std::size_t i = 1; i < c.curve.temperatures.size(); ++i) {
        const double t = c.curve.temperatures[i];
        const double exact = c.model.Evaluate(t, nullptr);
        if (exact > 1e-3 * 0.0137) {
            const double shortened =
                exact * c.model.RemainingFraction(t - h) / c.model.RemainingFraction(t);
            EXPECT_NEAR(c.curve.values[i] / shortened, 1.0, 5e-4) << t;
        }
    }
}

TEST(PeakModel, NoOverflowFarFromThePeak) {
    // x = E/kT up to 58,000 at T0, and far past the peak where Fs exceeds e^700.
    const PeakModel model({60, 1, 5, 1}, 1);
    for (double t : {1.0, 2.0, 10.0, 59.0, 61.0, 80.0, 200.0, 1e4}) {
        double gradient[3];
        const double value = model.Evaluate(t, gradient);
        EXPECT_TRUE(std::isfinite(value) && value >= 0) << t;
        for (double g : gradient) {
            EXPECT_TRUE(std::isfinite(g)) << t;
        }
    }
}

} // namespace
} // namespace vorn::analysis
