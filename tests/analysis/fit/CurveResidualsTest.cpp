// The cost function the solver minimises: its Jacobian blocks against central differences of its
// own residuals, for each likelihood, kinetics and background, over the whole curve and over the
// one-point blocks of a robust fit; and the point it keeps between the solver's calls.

#include "analysis/fit/CurveResiduals.h"

#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr double FirstTemperature = 300;
constexpr double LastTemperature = 600;

// Two overlapping peaks on a background that rises at the high end, in counts of about a
// thousand at the top, with a ripple so that no residual is zero. Every third point averages
// three readings, so that the weights differ. For counts the values are whole, and the first few
// are zero, where the deviance residual has a form of its own.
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

struct ResidualsCase {
    const char* name;
    Likelihood likelihood;
    Kinetics kinetics;
    Background background;
    // Where the Jacobian is taken, in the background's coordinates (BackgroundModel.h); the
    // peaks lie off the data's own (the solver's start, say).
    std::vector<double> backgroundParameters;
    // The block's points: all of them, or some, as the one-point blocks of a robust fit.
    std::size_t first = 0;
    std::size_t count = 61;
};

const ResidualsCase ResidualsCases[] = {
    {"least squares, first order",
     Likelihood::LeastSquares,
     Kinetics::FirstOrder,
     Background::None,
     {}},
    {"least squares, first order, exponential background",
     Likelihood::LeastSquares,
     Kinetics::FirstOrder,
     Background::Exponential,
     {0.01, 0.09, 50}},
    {"least squares, general order",
     Likelihood::LeastSquares,
     Kinetics::GeneralOrder,
     Background::None,
     {}},
    {"least squares, general order, linear background",
     Likelihood::LeastSquares,
     Kinetics::GeneralOrder,
     Background::Linear,
     {0.01, 0.08}},
    {"least squares, one point of a robust fit",
     Likelihood::LeastSquares,
     Kinetics::GeneralOrder,
     Background::Constant,
     {0.02},
     37,
     1},
    {"least squares, mixed order",
     Likelihood::LeastSquares,
     Kinetics::MixedOrder,
     Background::None,
     {}},
    {"least squares, OTOR, linear background",
     Likelihood::LeastSquares,
     Kinetics::OneTrapOneCentre,
     Background::Linear,
     {0.01, 0.08}},
    {"Poisson, Gaussian energies",
     Likelihood::Poisson,
     Kinetics::GaussianEnergies,
     Background::None,
     {}},
    {"Poisson, exponential energies, exponential background",
     Likelihood::Poisson,
     Kinetics::ExponentialEnergies,
     Background::Exponential,
     {0.01, 0.09, 50}},
    {"Poisson, first order", Likelihood::Poisson, Kinetics::FirstOrder, Background::None, {}},
    {"Poisson, first order, constant background",
     Likelihood::Poisson,
     Kinetics::FirstOrder,
     Background::Constant,
     {0.02}},
    {"Poisson, general order", Likelihood::Poisson, Kinetics::GeneralOrder, Background::None, {}},
    {"Poisson, general order, exponential background",
     Likelihood::Poisson,
     Kinetics::GeneralOrder,
     Background::Exponential,
     {0.01, 0.09, 50}},
    {"Poisson, one point of a robust fit",
     Likelihood::Poisson,
     Kinetics::FirstOrder,
     Background::Exponential,
     {0.01, 0.09, 50},
     40,
     1},
    // A line that starts below zero takes the model under the likelihood's floor.
    {"Poisson, zero counts, model below the floor",
     Likelihood::Poisson,
     Kinetics::FirstOrder,
     Background::Linear,
     {-0.05, 0.08},
     0,
     3},
    {"Poisson, counts, model below the floor",
     Likelihood::Poisson,
     Kinetics::GeneralOrder,
     Background::Linear,
     {-0.05, 0.08},
     3,
     3},
};

FitData DataFor(const ResidualsCase& c) {
    return MakeFitData(MeasuredPoints(c.likelihood == Likelihood::Poisson), c.kinetics,
                       c.background, c.likelihood, false);
}

// The kinetics' own parameter of the two peaks, off the values the data were made with.
std::vector<double> OwnParameters(Kinetics kinetics) {
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return {};
    case Kinetics::GeneralOrder:
        return {1.2, 1.6};
    case Kinetics::MixedOrder:
        return {0.3, 0.7};
    case Kinetics::OneTrapOneCentre:
        return {0.4, 3};
    case Kinetics::GaussianEnergies:
        return {0.02, 0.04};
    case Kinetics::ExponentialEnergies:
        return {0.02, 0.03};
    }
    return {};
}

// Tm, Im, E[, the kinetics' parameter] of each peak, then the background.
std::vector<double> ParametersFor(const ResidualsCase& c) {
    const std::vector<double> own = OwnParameters(c.kinetics);
    std::vector<double> p = {405, 0.5, 0.9};
    if (!own.empty()) {
        p.push_back(own[0]);
    }
    p.insert(p.end(), {478, 0.8, 1.5});
    if (!own.empty()) {
        p.push_back(own[1]);
    }
    p.insert(p.end(), c.backgroundParameters.begin(), c.backgroundParameters.end());
    return p;
}

struct Evaluation {
    bool ok = false;
    std::vector<double> residuals;
    std::vector<std::vector<double>> jacobians; // one per block, empty where not asked for
};

// Evaluates as Ceres does: one pointer per parameter block, and a Jacobian for each block that
// `asked` marks (all when it is empty; none for the blocks past its end).
Evaluation EvaluateAt(const CurveResiduals& cost, const ModelLayout& layout,
                      const std::vector<double>& parameters, bool withJacobians,
                      std::vector<bool> asked = {}) {
    const std::vector<int>& sizes = cost.parameter_block_sizes();
    if (asked.empty()) {
        asked.assign(sizes.size(), true);
    } else {
        asked.resize(sizes.size(), false);
    }
    std::vector<const double*> blocks;
    for (int k = 0; k < layout.peakCount; ++k) {
        blocks.push_back(parameters.data() + layout.PeakOffset(k));
    }
    if (layout.backgroundSize > 0) {
        blocks.push_back(parameters.data() + layout.BackgroundOffset());
    }
    Evaluation e;
    e.residuals.assign(static_cast<std::size_t>(cost.num_residuals()),
                       std::numeric_limits<double>::quiet_NaN());
    e.jacobians.resize(sizes.size());
    std::vector<double*> jacobians(sizes.size(), nullptr);
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        if (withJacobians && asked[b]) {
            e.jacobians[b].assign(e.residuals.size() * static_cast<std::size_t>(sizes[b]),
                                  std::numeric_limits<double>::quiet_NaN());
            jacobians[b] = e.jacobians[b].data();
        }
    }
    e.ok = cost.Evaluate(blocks.data(), e.residuals.data(),
                         withJacobians ? jacobians.data() : nullptr);
    return e;
}

TEST(CurveResiduals, JacobianMatchesCentralDifferences) {
    for (const ResidualsCase& c : ResidualsCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c);
        const ModelLayout layout = LayoutOf(data, 2);
        const CurveResiduals cost(data, layout, c.first, c.count);
        ASSERT_EQ(cost.num_residuals(), static_cast<int>(c.count));
        ASSERT_EQ(cost.parameter_block_sizes().size(),
                  static_cast<std::size_t>(layout.backgroundSize > 0 ? 3 : 2));

        const std::vector<double> p = ParametersFor(c);
        ASSERT_EQ(static_cast<int>(p.size()), layout.Size());
        const Evaluation at = EvaluateAt(cost, layout, p, true);
        ASSERT_TRUE(at.ok);
        for (std::size_t row = 0; row < c.count; ++row) {
            ASSERT_TRUE(std::isfinite(at.residuals[row])) << row;
        }

        for (int j = 0; j < layout.Size(); ++j) {
            const bool inPeak = j < layout.BackgroundOffset();
            int peak = 0;
            while (inPeak && peak + 1 < layout.peakCount && j >= layout.PeakOffset(peak + 1)) {
                ++peak;
            }
            const std::size_t block = static_cast<std::size_t>(inPeak ? peak : layout.peakCount);
            const int column = inPeak ? j - layout.PeakOffset(peak) : j - layout.BackgroundOffset();
            const int width = inPeak ? layout.PeakSize(peak) : layout.backgroundSize;

            // Central differences at h and h/2, extrapolated (Richardson): the error of order h^2
            // cancels, which matters in a peak's far tail, where ln I curves steeply in Tm and E.
            const double h = 1e-5 * std::max(std::abs(p[j]), 0.1);
            const auto difference = [&](double step) {
                std::vector<double> up = p, down = p;
                up[j] += step;
                down[j] -= step;
                const Evaluation above = EvaluateAt(cost, layout, up, false);
                const Evaluation below = EvaluateAt(cost, layout, down, false);
                EXPECT_TRUE(above.ok && below.ok) << "parameter " << j;
                std::vector<double> d(c.count);
                for (std::size_t row = 0; row < c.count; ++row) {
                    d[row] = (above.residuals[row] - below.residuals[row]) / (2 * step);
                }
                return d;
            };
            const std::vector<double> coarse = difference(h);
            const std::vector<double> fine = difference(h / 2);
            std::vector<double> numeric(c.count);
            double largest = 0;
            for (std::size_t row = 0; row < c.count; ++row) {
                numeric[row] = (4 * fine[row] - coarse[row]) / 3;
                largest = std::max(largest, std::abs(numeric[row]));
            }
            // A wrong term is wrong by far more than any part of the tolerance. The last part is
            // what the differences cannot resolve: a few roundings of the residual over the
            // step, which matters under the likelihood's floor, where a residual of order one
            // moves by little more than its last digits.
            constexpr double Epsilon = std::numeric_limits<double>::epsilon();
            for (std::size_t row = 0; row < c.count; ++row) {
                const double analytic = at.jacobians[block][row * width + column];
                const double rounding = 8 * Epsilon * std::abs(at.residuals[row]) / h;
                EXPECT_NEAR(analytic, numeric[row],
                            1e-6 * largest + 1e-5 * std::abs(numeric[row]) + rounding)
                    << "point " << c.first + row << " parameter " << j;
            }
        }
    }
}

// Ceres asks for the same point several times, with and without Jacobians, and asks for no
// Jacobian of a block held constant. Whatever came in between, the answer is that of a cost
// function that has seen no other point.
TEST(CurveResiduals, TheKeptPointAnswersOnlyForItsOwnParameters) {
    for (const ResidualsCase& c : ResidualsCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c);
        const ModelLayout layout = LayoutOf(data, 2);
        const std::vector<double> p = ParametersFor(c);
        std::vector<double> moved = p;
        moved[layout.PeakOffset(1) + TmIndex] += 1e-3;
        std::vector<double> broken = p;
        broken[layout.PeakOffset(0) + ImIndex] = std::numeric_limits<double>::infinity();

        const Evaluation fresh =
            EvaluateAt(CurveResiduals(data, layout, c.first, c.count), layout, p, true);
        const Evaluation freshMoved =
            EvaluateAt(CurveResiduals(data, layout, c.first, c.count), layout, moved, true);
        ASSERT_TRUE(fresh.ok && freshMoved.ok);
        ASSERT_NE(fresh.residuals, freshMoved.residuals);

        const CurveResiduals cost(data, layout, c.first, c.count);
        EXPECT_EQ(EvaluateAt(cost, layout, p, false).residuals, fresh.residuals);
        const Evaluation again = EvaluateAt(cost, layout, p, true);
        EXPECT_EQ(again.residuals, fresh.residuals);
        EXPECT_EQ(again.jacobians, fresh.jacobians);

        const Evaluation firstBlockOnly = EvaluateAt(cost, layout, moved, true, {true, false});
        EXPECT_EQ(firstBlockOnly.residuals, freshMoved.residuals);
        EXPECT_EQ(firstBlockOnly.jacobians[0], freshMoved.jacobians[0]);
        EXPECT_TRUE(firstBlockOnly.jacobians[1].empty());

        // A point where the model is not finite fails, and spoils nothing kept.
        EXPECT_FALSE(EvaluateAt(cost, layout, broken, true).ok);
        const Evaluation afterFailure = EvaluateAt(cost, layout, moved, true);
        EXPECT_EQ(afterFailure.residuals, freshMoved.residuals);
        EXPECT_EQ(afterFailure.jacobians, freshMoved.jacobians);
    }
}

} // namespace
} // namespace vorn::analysis
