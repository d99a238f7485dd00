// The fit of several curves at once, its standard errors against a joint covariance assembled
// here: the residuals of every curve stacked, the Jacobian over the shared levels and every
// curve's own heights and background by central differences, (J'J)^-1 scaled by the residual
// variance, each curve's Tm carried through the shared block and its background's coefficients
// through their coordinates.

#include "analysis/fit/GlobalFit.h"

#include "analysis/fit/GlobalResiduals.h"
#include "analysis/fit/PrepareFit.h"
#include "tests/analysis/SyntheticCurves.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr double FirstTemperature = 300;
constexpr double Noise = 2;         // in the curve's unit, on heights of about a thousand
const double Rates[] = {0.3, 1, 3}; // K/s

// A level is what the curves share. logNu is a natural logarithm, and parameter is a plain 1 for
// first order, where it never reaches the fit's results.
struct Level {
    Kinetics kinetics;
    double e;
    double logNu;
    double parameter;
    double height; // at 1 K/s
};

struct GlobalFitCase {
    const char* name;
    std::vector<Level> levels;
    Background background;
};

// The second case gives the levels blocks of unequal width, 2 and 3, and adds two background
// columns per curve, so a wrong offset shows up there.
const GlobalFitCase GlobalFitCases[] = {
    {"two first-order levels",
     {{Kinetics::FirstOrder, 1.0, std::log(1e11), 1, 800},
      {Kinetics::FirstOrder, 1.3, std::log(3e12), 1, 1000}},
     Background::None},
    {"first order and general order on a line",
     {{Kinetics::FirstOrder, 1.0, std::log(1e11), 1, 800},
      {Kinetics::GeneralOrder, 1.3, std::log(3e12), 1.6, 1000}},
     Background::Linear},
};

std::vector<Kinetics> KineticsOf(const GlobalFitCase& c) {
    std::vector<Kinetics> kinetics;
    for (const Level& level : c.levels) {
        kinetics.push_back(level.kinetics);
    }
    return kinetics;
}

// One curve at `rate`, its peaks where the levels put them, with noise; and what a fit of it
// alone would have handed over: the levels themselves, its noise as the residual variance.
GlobalCurve CurveAt(const GlobalFitCase& c, double rate, std::mt19937& generator) {
    const std::vector<double> temperatures =
        testing::EvenTemperatures(FirstTemperature, FirstTemperature + 260, 261);
    std::vector<PeakParameters> peaks;
    FitResult own;
    for (const Level& level : c.levels) {
        // The peak's place depends on nu over the heating rate, hence the difference of
        // logarithms. At 0.3 K/s, ln(rate) is about -1.20, which raises the term and moves the
        // peak to a lower temperature.
        const auto at = PeakTemperatureAtRate(level.kinetics, level.e, level.parameter,
                                              level.logNu - std::log(rate), FirstTemperature, 420);
        EXPECT_TRUE(at);
        // The heights vary with the rate, so they belong to each curve and not to the level: 1000
        // at 1 K/s becomes about 548 at 0.3 and 1732 at 3.
        peaks.push_back(
            {at->tm, level.height * std::sqrt(rate), level.e, level.parameter, level.kinetics});
        PeakResult p;
        p.tm = at->tm;
        p.im = peaks.back().im;
        p.e = level.e;
        p.nu = std::exp(level.logNu);
        p.kinetics = level.kinetics;
        // The parameter stays unset for first order, as the test later reads a third shared column
        // only for the other kinetics.
        if (level.kinetics != Kinetics::FirstOrder) {
            p.parameter = level.parameter;
        }
        own.peaks.push_back(p);
    }
    MeasuredCurve curve = testing::ModelCurve(peaks, temperatures);
    for (std::size_t i = 0; i < curve.values.size(); ++i) {
        if (c.background == Background::Linear) {
            // Over the 260 K of the curve the slope adds 26 to the 30 at the start, which gives
            // the 56 handed over below.
            curve.values[i] += 30 + 0.1 * (curve.temperatures[i] - FirstTemperature);
        }
    }
    // The generator is passed by reference and moves on, so the three curves of a case get
    // different noise, and their order decides which.
    testing::AddNoise(curve, Noise, generator);
    const FittedPoints points = BinnedPoints(curve);

    GlobalCurve g;
    g.data = MakeFitData(points, c.levels.front().kinetics, c.background, Likelihood::LeastSquares,
                         false);
    // MakeFitData takes a single kinetics, that of the first level. The list replaces it peak by
    // peak, which the case of mixed kinetics needs.
    g.data.peakKinetics = KineticsOf(c);
    g.measured = points.values;
    g.multiplicity = points.multiplicity;
    g.heatingRate = rate * 60;
    g.area = 1;
    g.largestValue = *std::max_element(points.values.begin(), points.values.end());
    own.heatingRate = g.heatingRate;
    own.area = g.area;
    own.background.kind = c.background;
    if (c.background == Background::Linear) {
        // The line's values at the ends of the points, 300 and 560 K.
        own.background.modelParameters = {30, 56};
    }
    // This is 2 squared, 4 in the curve's unit. The weight of scale / Noise in
    // JointProblem::Residuals matches it, and the two must change together.
    own.statistics.chi2Reduced = Noise * Noise;
    g.own = own;
    return g;
}

// The joint residuals at the solution as the fit weighs them (each curve's by 1/sigma of its
// noise in the scaled unit), over the columns: each level's (E, ln nu[, parameter]), then each
// curve's heights and background.
struct JointProblem {
    std::vector<GlobalCurve> curves;
    std::vector<Kinetics> kinetics;
    // Where each level's block and each curve's own block start in theta. The test fills them from
    // the solution before it asks for residuals; the second case gives 0, 2 for the levels and 5,
    // 9, 13 for the curves, 17 columns in all.
    std::vector<int> sharedOffset, ownOffset;
    int columns = 0;

    Eigen::VectorXd Residuals(const std::vector<double>& theta) const {
        std::vector<double> all;
        for (std::size_t c = 0; c < curves.size(); ++c) {
            const GlobalCurve& curve = curves[c];
            // The guesses come from the curve's own fit and not from theta, so they are the same
            // for both sides of a difference.
            std::vector<double> guesses;
            for (const PeakResult& p : curve.own.peaks) {
                guesses.push_back(p.tm);
            }
            // The scale brings a residual back to the curve's unit and the division expresses it
            // in noise sigmas: a misfit of 4 counts as 2 at a point of weight 1.
            const GlobalCurveResiduals cost(curve.data, kinetics, std::log(curve.heatingRate / 60),
                                            curve.data.scale / Noise, guesses);
            // The cost function takes the shared blocks first, in the order of the levels, then
            // one block with this curve's heights and background.
            std::vector<const double*> blocks;
            for (const int offset : sharedOffset) {
                blocks.push_back(theta.data() + offset);
            }
            blocks.push_back(theta.data() + ownOffset[c]);
            std::vector<double> r(curve.data.temperatures.size());
            // No Jacobian is asked for, so the covariance built here owes nothing to the cost
            // function's own derivatives. EXPECT is used because gtest's ASSERT needs a function
            // that returns void.
            EXPECT_TRUE(cost.Evaluate(blocks.data(), r.data(), nullptr));
            all.insert(all.end(), r.begin(), r.end());
        }
        // The map only views the local vector; turning it into the returned VectorXd copies the
        // numbers before that vector is gone.
        return Eigen::Map<const Eigen::VectorXd>(all.data(), static_cast<Eigen::Index>(all.size()));
    }

    Eigen::MatrixXd Jacobian(const std::vector<double>& theta) const {
        const Eigen::VectorXd r = Residuals(theta);
        Eigen::MatrixXd j(r.size(), columns);
        for (int q = 0; q < columns; ++q) {
            // The step follows the parameter's size, about 2.5e-4 for a ln nu of 25, and does not
            // fall below 1e-6 for a parameter near zero.
            const double h = 1e-5 * std::max(std::abs(theta[static_cast<std::size_t>(q)]), 0.1);
            auto difference = [&](double step) {
                std::vector<double> up = theta, down = theta;
                up[static_cast<std::size_t>(q)] += step;
                down[static_cast<std::size_t>(q)] -= step;
                // The explicit VectorXd forces the evaluation here. Otherwise the lambda would
                // return an Eigen expression that refers to temporaries already destroyed.
                return Eigen::VectorXd((Residuals(up) - Residuals(down)) / (2 * step));
            };
            // An error of c h^2 at step h is c h^2 / 4 at half the step, so four times the fine
            // difference less the coarse one cancels it and leaves three times the derivative.
            j.col(q) = (4 * difference(h / 2) - difference(h)) / 3;
        }
        return j;
    }
};

TEST(FitGlobally, StandardErrorsAreThoseOfTheJointCovariance) {
    for (const GlobalFitCase& c : GlobalFitCases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each case, so that a case's data do not depend on those before it.
        std::mt19937 generator(61);
        JointProblem problem;
        problem.kinetics = KineticsOf(c);
        for (const double rate : Rates) {
            problem.curves.push_back(CurveAt(c, rate, generator));
        }
        const GlobalSolution solution = FitGlobally(problem.curves, problem.kinetics, nullptr);
        ASSERT_EQ(solution.peaks.size(), c.levels.size());
        ASSERT_EQ(solution.curves.size(), problem.curves.size());

        // The solution's parameters in the solver's coordinates.
        std::vector<double> theta;
        for (const SharedPeak& p : solution.peaks) {
            // The offset is noted before the block is appended, and the order must be that of the
            // pointers in JointProblem::Residuals.
            problem.sharedOffset.push_back(static_cast<int>(theta.size()));
            theta.insert(theta.end(), {p.e, std::log(p.nu)});
            if (p.kinetics != Kinetics::FirstOrder) {
                theta.push_back(*p.parameter);
            }
        }
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            // The standard errors mean little away from the right optimum, so E must first lie
            // within 2 percent of the truth, 0.026 eV for the level at 1.3.
            EXPECT_NEAR(solution.peaks[k].e / c.levels[k].e, 1, 0.02) << k;
        }
        for (std::size_t curve = 0; curve < problem.curves.size(); ++curve) {
            problem.ownOffset.push_back(static_cast<int>(theta.size()));
            const double scale = problem.curves[curve].data.scale;
            for (const PeakResult& p : solution.curves[curve].peaks) {
                // The solution reports heights and background levels in the curve's unit, while
                // the solver's columns are in the scaled one.
                theta.push_back(p.im / scale);
            }
            for (const double level : solution.curves[curve].background.modelParameters) {
                theta.push_back(level / scale);
            }
        }
        problem.columns = static_cast<int>(theta.size());

        const Eigen::VectorXd r = problem.Residuals(theta);
        const Eigen::MatrixXd j = problem.Jacobian(theta);
        // The residuals are already in noise sigmas, so this comes out near 1. The degrees of
        // freedom lost are the columns, 10 in the first case and 17 in the second.
        const double variance = r.squaredNorm() / static_cast<double>(r.size() - problem.columns);
        const Eigen::MatrixXd covariance = (j.transpose() * j).fullPivLu().inverse() * variance;
        const auto sigma = [&](int q) { return std::sqrt(covariance(q, q)); };

        for (std::size_t k = 0; k < solution.peaks.size(); ++k) {
            SCOPED_TRACE(k);
            const SharedPeak& p = solution.peaks[k];
            const int s = problem.sharedOffset[k];
            ASSERT_TRUE(p.eSigma && p.nuSigma);
            EXPECT_NEAR(*p.eSigma / sigma(s), 1, 1e-4);
            // The column is ln nu, and a small change of it changes nu by nu times as much: a
            // sigma of 0.01 there is 1 percent of nu.
            EXPECT_NEAR(*p.nuSigma / (p.nu * sigma(s + 1)), 1, 1e-4);
            if (p.kinetics != Kinetics::FirstOrder) {
                ASSERT_TRUE(p.parameterSigma);
                EXPECT_NEAR(*p.parameterSigma / sigma(s + 2), 1, 1e-4);
            }
            for (std::size_t curve = 0; curve < problem.curves.size(); ++curve) {
                SCOPED_TRACE(::testing::Message() << "curve " << curve);
                const PeakResult& peak = solution.curves[curve].peaks[k];
                const double scale = problem.curves[curve].data.scale;
                // Heights come first in a curve's own block, in the order of the levels.
                const int own = problem.ownOffset[curve] + static_cast<int>(k);
                ASSERT_TRUE(peak.imSigma && peak.tmSigma);
                EXPECT_NEAR(*peak.imSigma / (scale * sigma(own)), 1, 1e-4);
                // Tm moves with the shared block: its variance is g'Cg over it.
                const auto at = PeakTemperatureAtRate(
                    p.kinetics, p.e, p.parameter.value_or(1),
                    std::log(p.nu) - std::log(problem.curves[curve].heatingRate / 60),
                    FirstTemperature, peak.tm);
                ASSERT_TRUE(at);
                // The gradient is used for the solution's Tm, so it has to be taken at that same
                // temperature.
                EXPECT_NEAR(at->tm, peak.tm, 1e-8);
                // First order has no third column. A size of 3 would reach into the next block's
                // columns.
                const int size = p.kinetics == Kinetics::FirstOrder ? 2 : 3;
                Eigen::VectorXd g(size);
                for (int q = 0; q < size; ++q) {
                    g(q) = at->tmGradient[static_cast<std::size_t>(q)];
                }
                // The whole block is needed, since errors of E and ln nu are correlated and their
                // cross terms enter the variance of Tm.
                const double tmVariance = g.dot(covariance.block(s, s, size, size) * g);
                EXPECT_NEAR(*peak.tmSigma / std::sqrt(tmVariance), 1, 1e-4);
            }
        }
        // A line's coordinates are its values y0, y1 at the ends T0, T1 of the points: b is
        // (y1 - y0) / (T1 - T0) and a = y0 - b T0.
        for (std::size_t curve = 0; curve < problem.curves.size(); ++curve) {
            // The background kind belongs to the case, so the first curve settles it for them all.
            if (c.background != Background::Linear) {
                break;
            }
            SCOPED_TRACE(::testing::Message() << "curve " << curve);
            const BackgroundResult& background = solution.curves[curve].background;
            const FitData& data = problem.curves[curve].data;
            // The background follows the two heights: for the first curve on a line, columns 7 and
            // 8.
            const int own = problem.ownOffset[curve] + static_cast<int>(c.levels.size());
            const Eigen::Matrix2d levels =
                covariance.block(own, own, 2, 2) * data.scale * data.scale;
            const double span = data.fitTo - data.fitFrom;
            const Eigen::Vector2d bySlope(-1 / span, 1 / span);
            // Gradient of a over (y0, y1). With T0 = 300 and a span of 260 it is about (2.154,
            // -1.154), which takes the true 30 and 56 to a = 0, as 30 - 0.1 * 300 does.
            const Eigen::Vector2d byLevel(1 + data.fitFrom / span, -data.fitFrom / span);
            ASSERT_EQ(background.sigmas.size(), 2u);
            ASSERT_TRUE(background.sigmas[0] && background.sigmas[1]);
            EXPECT_NEAR(*background.sigmas[0] / std::sqrt(byLevel.dot(levels * byLevel)), 1, 1e-4);
            EXPECT_NEAR(*background.sigmas[1] / std::sqrt(bySlope.dot(levels * bySlope)), 1, 1e-4);
        }
    }
}

} // namespace
} // namespace vorn::analysis
