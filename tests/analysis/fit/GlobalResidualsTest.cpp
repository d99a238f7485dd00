// The residuals of one curve of a fit across heating rates: each peak's Tm from its shared
// (E, ln nu[, parameter]) and the curve's heating rate, the residuals those of the single curve's
// model there, and the Jacobian blocks, shared and own, against central differences, for each
// likelihood, kinetics and background.

#include "analysis/fit/GlobalResiduals.h"

#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr double FirstTemperature = 300;
constexpr double LastTemperature = 600;
constexpr double HeatingRate = 0.5; // K/s
// The curve's weight on the common scale: not 1, so that a derivative without it shows.
constexpr double CurveWeight = 2.5;

// Two overlapping peaks on a rising background with a ripple, every third point an average of
// three; whole counts, the first few zero, for Poisson.
FittedPoints MeasuredPoints(bool counts) {
    const PeakModel low({400, 0.6, 1.0, 1}, FirstTemperature);
    const PeakModel high({480, 0.9, 1.4, 1}, FirstTemperature);
    FittedPoints points;
    points.heatingStart = FirstTemperature;
    points.fitFrom = FirstTemperature;
    points.fitTo = LastTemperature;
    for (int i = 0; i <= 60; ++i) {
        const double t = FirstTemperature + 5 * i;
        const double background = 0.03 + 0.1 * std::exp((t - LastTemperature) / 40);
        double y = 1000 * (low.Evaluate(t, nullptr) + high.Evaluate(t, nullptr) + background) *
                   (1 + 0.05 * std::sin(t / 7));
        if (counts) {
            y = i < 3 ? 0 : std::round(y);
        }
        points.temperatures.push_back(t);
        points.values.push_back(y);
        points.multiplicity.push_back(i % 3 == 0 ? 3 : 1);
    }
    return points;
}

struct GlobalCase {
    const char* name;
    Likelihood likelihood;
    std::vector<Kinetics> kinetics; // of the two peaks
    Background background;
    std::vector<double> backgroundParameters;
};

const GlobalCase GlobalCases[] = {
    {"least squares, first order",
     Likelihood::LeastSquares,
     {Kinetics::FirstOrder, Kinetics::FirstOrder},
     Background::None,
     {}},
    {"least squares, general order, linear",
     Likelihood::LeastSquares,
     {Kinetics::GeneralOrder, Kinetics::GeneralOrder},
     Background::Linear,
     {0.01, 0.08}},
    {"least squares, mixed order and first order, exponential",
     Likelihood::LeastSquares,
     {Kinetics::MixedOrder, Kinetics::FirstOrder},
     Background::Exponential,
     {0.01, 0.09, 50}},
    {"least squares, OTOR, constant",
     Likelihood::LeastSquares,
     {Kinetics::OneTrapOneCentre, Kinetics::OneTrapOneCentre},
     Background::Constant,
     {0.02}},
    {"Poisson, Gaussian and exponential energies",
     Likelihood::Poisson,
     {Kinetics::GaussianEnergies, Kinetics::ExponentialEnergies},
     Background::None,
     {}},
    {"Poisson, first order and general order, exponential",
     Likelihood::Poisson,
     {Kinetics::FirstOrder, Kinetics::GeneralOrder},
     Background::Exponential,
     {0.01, 0.09, 50}},
};

// The kinetics' own parameter of peak k, off the values of the data.
double OwnParameter(Kinetics kinetics, int k) {
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return 1;
    case Kinetics::GeneralOrder:
        return k == 0 ? 1.2 : 1.6;
    case Kinetics::MixedOrder:
        return k == 0 ? 0.3 : 0.7;
    case Kinetics::OneTrapOneCentre:
        return k == 0 ? 0.4 : 3;
    case Kinetics::GaussianEnergies:
        return k == 0 ? 0.02 : 0.04;
    case Kinetics::ExponentialEnergies:
        return k == 0 ? 0.02 : 0.03;
    }
    return 1;
}

// The blocks: per peak (E, ln nu[, parameter]) with ln nu putting its maximum near 405 K and
// 478 K at the curve's heating rate, then the curve's own (the heights, the background).
std::vector<std::vector<double>> BlocksFor(const GlobalCase& c) {
    const double tm[] = {405, 478};
    const double e[] = {0.9, 1.5};
    std::vector<std::vector<double>> blocks;
    for (int k = 0; k < 2; ++k) {
        const Kinetics kinetics = c.kinetics[static_cast<std::size_t>(k)];
        const double p = OwnParameter(kinetics, k);
        const PeakModel model({tm[k], 1, e[k], p, kinetics}, FirstTemperature);
        std::vector<double> block = {e[k], model.LogNuOverBeta() + std::log(HeatingRate)};
        if (GlobalCurveResiduals::SharedBlockSize(kinetics) > 2) {
            block.push_back(p);
        }
        blocks.push_back(block);
    }
    std::vector<double> own = {0.5, 0.8};
    own.insert(own.end(), c.backgroundParameters.begin(), c.backgroundParameters.end());
    blocks.push_back(own);
    return blocks;
}

struct Evaluation {
    bool ok = false;
    std::vector<double> residuals;
    std::vector<std::vector<double>> jacobians;
};

Evaluation EvaluateAt(const GlobalCurveResiduals& cost,
                      const std::vector<std::vector<double>>& blocks, bool withJacobians) {
    const std::vector<int>& sizes = cost.parameter_block_sizes();
    std::vector<const double*> pointers;
    for (const auto& b : blocks) {
        pointers.push_back(b.data());
    }
    Evaluation e;
    e.residuals.assign(static_cast<std::size_t>(cost.num_residuals()),
                       std::numeric_limits<double>::quiet_NaN());
    e.jacobians.resize(sizes.size());
    std::vector<double*> jacobians(sizes.size(), nullptr);
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        e.jacobians[b].assign(e.residuals.size() * static_cast<std::size_t>(sizes[b]),
                              std::numeric_limits<double>::quiet_NaN());
        jacobians[b] = e.jacobians[b].data();
    }
    e.ok = cost.Evaluate(pointers.data(), e.residuals.data(),
                         withJacobians ? jacobians.data() : nullptr);
    return e;
}

FitData DataFor(const GlobalCase& c) {
    FitData data = MakeFitData(MeasuredPoints(c.likelihood == Likelihood::Poisson),
                               c.kinetics.front(), c.background, c.likelihood, false);
    data.peakKinetics = c.kinetics;
    return data;
}

// The residuals are the single curve's, times the curve's weight, with each peak at the Tm its
// shared block gives at this heating rate.
TEST(GlobalCurveResiduals, AreTheCurvesResidualsAtThePeakTemperaturesOfTheRate) {
    for (const GlobalCase& c : GlobalCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c);
        const GlobalCurveResiduals cost(data, c.kinetics, std::log(HeatingRate), CurveWeight,
                                        {400, 480});
        const std::vector<std::vector<double>> blocks = BlocksFor(c);
        const Evaluation at = EvaluateAt(cost, blocks, false);
        ASSERT_TRUE(at.ok);
        const std::vector<double>& tm = cost.PeakTemperatures();
        ASSERT_EQ(tm.size(), 2u);
        EXPECT_NEAR(tm[0], 405, 1e-8);
        EXPECT_NEAR(tm[1], 478, 1e-8);

        const ModelLayout layout(c.kinetics, c.background);
        std::vector<PeakParameters> peaks;
        for (std::size_t k = 0; k < 2; ++k) {
            const std::vector<double>& shared = blocks[k];
            peaks.push_back(
                {tm[k], blocks[2][k], shared[0], shared.size() > 2 ? shared[2] : 1, c.kinetics[k]});
        }
        const std::vector<double> model =
            ModelValues(data, layout, layout.Pack(peaks, c.backgroundParameters));
        for (std::size_t i = 0; i < model.size(); ++i) {
            const double expected = CurveWeight * ResidualAt(data, i, model[i]).value;
            EXPECT_NEAR(at.residuals[i], expected, 1e-9 * std::max(1.0, std::abs(expected)))
                << "point " << i;
        }
    }
}

TEST(GlobalCurveResiduals, JacobianMatchesCentralDifferences) {
    for (const GlobalCase& c : GlobalCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c);
        const GlobalCurveResiduals cost(data, c.kinetics, std::log(HeatingRate), CurveWeight,
                                        {400, 480});
        const std::vector<std::vector<double>> blocks = BlocksFor(c);
        const std::vector<int>& sizes = cost.parameter_block_sizes();
        ASSERT_EQ(sizes.size(), blocks.size());
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            ASSERT_EQ(static_cast<std::size_t>(sizes[b]), blocks[b].size()) << b;
        }
        const Evaluation at = EvaluateAt(cost, blocks, true);
        ASSERT_TRUE(at.ok);
        const std::size_t n = at.residuals.size();
        constexpr double Epsilon = std::numeric_limits<double>::epsilon();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (std::size_t j = 0; j < blocks[b].size(); ++j) {
                SCOPED_TRACE(::testing::Message() << "block " << b << " parameter " << j);
                const double h = 1e-5 * std::max(std::abs(blocks[b][j]), 0.1);
                // Central differences at h and h/2, extrapolated (Richardson).
                const auto difference = [&](double step) {
                    auto up = blocks, down = blocks;
                    up[b][j] += step;
                    down[b][j] -= step;
                    const Evaluation above = EvaluateAt(cost, up, false);
                    const Evaluation below = EvaluateAt(cost, down, false);
                    EXPECT_TRUE(above.ok && below.ok);
                    std::vector<double> d(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        d[i] = (above.residuals[i] - below.residuals[i]) / (2 * step);
                    }
                    return d;
                };
                const std::vector<double> coarse = difference(h);
                const std::vector<double> fine = difference(h / 2);
                std::vector<double> numeric(n);
                double largest = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    numeric[i] = (4 * fine[i] - coarse[i]) / 3;
                    largest = std::max(largest, std::abs(numeric[i]));
                }
                for (std::size_t i = 0; i < n; ++i) {
                    const double analytic = at.jacobians[b][i * blocks[b].size() + j];
                    // Tm is a root found to 1e-14 of itself: a few roundings of the residual,
                    // and of Tm, over the step.
                    const double rounding =
                        64 * Epsilon * std::max(1.0, std::abs(at.residuals[i])) / h;
                    EXPECT_NEAR(analytic, numeric[i],
                                1e-6 * largest + 1e-5 * std::abs(numeric[i]) + rounding)
                        << "point " << i;
                }
            }
        }
    }
}

// The derivatives of the peak temperature by E, ln nu and the kinetics' parameter, which carry
// the shared block's derivatives through Tm, against central differences of the root itself;
// and no root where no Tm above T0 has the rate.
TEST(PeakTemperatureAtRate, GradientMatchesCentralDifferences) {
    const std::pair<Kinetics, double> kinetics[] = {
        {Kinetics::FirstOrder, 1},          {Kinetics::GeneralOrder, 1.7},
        {Kinetics::MixedOrder, 0.4},        {Kinetics::OneTrapOneCentre, 3},
        {Kinetics::GaussianEnergies, 0.05}, {Kinetics::ExponentialEnergies, 0.03}};
    constexpr double T0 = 250;
    for (const auto& [k, p] : kinetics) {
        SCOPED_TRACE(static_cast<int>(k));
        const double e = 1.1, logRate = 25;
        const auto at = PeakTemperatureAtRate(k, e, p, logRate, T0, 400);
        ASSERT_TRUE(at);
        const auto tmAt = [&](double de, double dl, double dp) {
            const auto moved = PeakTemperatureAtRate(k, e + de, p + dp, logRate + dl, T0, at->tm);
            EXPECT_TRUE(moved);
            return moved ? moved->tm : std::nan("");
        };
        const double steps[] = {1e-5 * e, 1e-4, 1e-5 * p};
        for (int j = 0; j < 3; ++j) {
            const double h = steps[j];
            const auto delta = [&](double s) {
                return (tmAt(j == 0 ? s : 0, j == 1 ? s : 0, j == 2 ? s : 0) -
                        tmAt(j == 0 ? -s : 0, j == 1 ? -s : 0, j == 2 ? -s : 0)) /
                       (2 * s);
            };
            const double numeric = (4 * delta(h / 2) - delta(h)) / 3;
            // The root is found to about 1e-14 of Tm: its rounding over the step.
            const double tolerance = 1e-6 * std::abs(numeric) + 1e-12 * at->tm / h;
            EXPECT_NEAR(at->tmGradient[static_cast<std::size_t>(j)], numeric, tolerance) << j;
        }
    }
    // A rate so high that the peak would lie below the start of the heating.
    EXPECT_FALSE(PeakTemperatureAtRate(Kinetics::FirstOrder, 1.1, 1, 200, T0, 400));
}

} // namespace
} // namespace vorn::analysis
