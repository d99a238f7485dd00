#include "analysis/FitCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/EvaluateFit.h"
#include "analysis/Messages.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

// Two overlapping first-order peaks on 300-520 K, the shape most fits meet.
const std::vector<PeakParameters> TwoPeaks = {{400, 1.0, 1.0, 1}, {440, 0.6, 1.2, 1}};

MeasuredCurve TwoPeakCurve(int points = 221) {
    return ModelCurve(TwoPeaks, EvenTemperatures(300, 520, points));
}

FitSettings Peaks(int count) {
    FitSettings s;
    s.peakCount = count;
    return s;
}

// A glow curve's values read as its temperatures span hundreds of thousands of "kelvin" in 95
// points, and its peaks are narrower than the places the search tries them at: a move confined
// to a peak's neighbourhood finds no place there, and the search must go on elsewhere (it once
// looped for ever). The fit ends, with whatever it finds; the test's time limit is ctest's.
TEST(FitCurve, ACurveOfFarTooWideARangeEnds) {
    const MeasuredCurve glow = TwoPeakCurve(95);
    MeasuredCurve swapped;
    std::vector<std::size_t> order(glow.values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return glow.values[a] < glow.values[b]; });
    for (const std::size_t i : order) {
        swapped.temperatures.push_back(10 + 4e5 * glow.values[i]);
        swapped.values.push_back(glow.temperatures[i]);
        swapped.lines.push_back(static_cast<std::int64_t>(i) + 1);
    }
    FitSettings settings;
    settings.heatingRate = 1;
    try {
        const FitResult result = FitCurve(swapped, settings);
        EXPECT_FALSE(result.peaks.empty());
    } catch (const EAnalysisError& e) {
        SUCCEED() << e.Message();
    }
}

// A fit that reaches its wall-clock ceiling fails saying so, from wherever it is: here the
// automatic analysis of both kinetics, far longer than a millisecond.
TEST(FitCurve, AFitPastItsTimeLimitFailsSayingSo) {
    FitSettings settings;
    settings.kinetics = Kinetics::GeneralOrder;
    settings.automaticKinetics = true;
    settings.timeLimit = 0.001;
    try {
        FitCurve(TwoPeakCurve(), settings);
        ADD_FAILURE() << "the fit ended within a millisecond";
    } catch (const EAnalysisError& e) {
        EXPECT_EQ(e.Message(), "フィットが制限時間の 0.001 秒以内に終わりませんでした: "
                               "フィットする範囲やピークの数を減らしてください");
    }
}

TEST(FitCurve, FixedParametersAreHeldAndHaveNoStandardError) {
    struct Case {
        const char* name;
        FixedParameter fixed;
        double expected; // the held value in the result
    };
    const Case cases[] = {
        {"E at its true value", {2, PeakQuantity::E, 1.2}, 1.2},
        {"E held off its value", {2, PeakQuantity::E, 1.26}, 1.26},
        {"Tm", {1, PeakQuantity::Tm, 401}, 401},
        {"Im", {1, PeakQuantity::Im, 0.9}, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSettings settings = Peaks(2);
        settings.fixed = {c.fixed};
        const FitResult result = FitCurve(TwoPeakCurve(), settings);
        const PeakResult& peak = result.peaks[c.fixed.peak - 1];
        switch (c.fixed.quantity) {
        case PeakQuantity::E:
            EXPECT_EQ(peak.e, c.expected);
            EXPECT_FALSE(peak.eSigma);
            EXPECT_TRUE(peak.tmSigma);
            break;
        case PeakQuantity::Tm:
            EXPECT_EQ(peak.tm, c.expected);
            EXPECT_FALSE(peak.tmSigma);
            break;
        case PeakQuantity::Im:
            EXPECT_NEAR(peak.im, c.expected, 1e-15);
            EXPECT_FALSE(peak.imSigma);
            break;
        default:
            break;
        }
        // One fewer free parameter than the plain fit's six.
        EXPECT_EQ(result.statistics.freeParameters, 5);
    }
    // Held at the truth, the other parameters come back exactly.
    FitSettings settings = Peaks(2);
    settings.fixed = {{2, PeakQuantity::E, 1.2}};
    const FitResult result = FitCurve(TwoPeakCurve(), settings);
    EXPECT_NEAR(result.peaks[0].e, 1.0, 1e-7);
    EXPECT_NEAR(result.peaks[1].tm, 440, 1e-5);
}

// The result's covariance names the parameters as the result counts them: the peaks by Tm, each
// peak's in the order of its block, the background's last; the held ones are not there. Its
// diagonal gives the standard errors, and it is symmetric to the rounding of its inversion.
TEST(FitCurve, TheCovarianceNamesTheParametersOfThePeaksShown) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(5);
    testing::AddNoise(curve, 0.01, generator);
    FitSettings settings = Peaks(2);
    settings.background = Background::Linear;
    settings.fixed = {{2, PeakQuantity::E, 1.2}};
    const FitResult result = FitCurve(curve, settings);
    ASSERT_TRUE(result.covariance);
    const FitCovariance& c = *result.covariance;
    const std::vector<FitParameter> expected = {
        {1, PeakQuantity::Tm, 0}, {1, PeakQuantity::Im, 0}, {1, PeakQuantity::E, 0},
        {2, PeakQuantity::Tm, 0}, {2, PeakQuantity::Im, 0}, {0, PeakQuantity::Tm, 0},
        {0, PeakQuantity::Tm, 1},
    };
    EXPECT_EQ(c.parameters, expected);
    ASSERT_EQ(c.matrix.size(), expected.size() * expected.size());
    const auto sigmaOf = [&](std::size_t i) { return std::sqrt(c.At(i, i)); };
    EXPECT_DOUBLE_EQ(sigmaOf(0), *result.peaks[0].tmSigma);
    EXPECT_DOUBLE_EQ(sigmaOf(1), *result.peaks[0].imSigma);
    EXPECT_DOUBLE_EQ(sigmaOf(2), *result.peaks[0].eSigma);
    EXPECT_DOUBLE_EQ(sigmaOf(3), *result.peaks[1].tmSigma);
    EXPECT_DOUBLE_EQ(sigmaOf(4), *result.peaks[1].imSigma);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t col = 0; col < expected.size(); ++col) {
            EXPECT_NEAR(c.At(r, col), c.At(col, r), 1e-12 * std::sqrt(c.At(r, r) * c.At(col, col)));
        }
        EXPECT_GT(c.At(r, r), 0);
    }
}

// A range the true value lies in changes nothing; one that leaves it out ends the parameter on
// the range's edge, the other parameters making up for it, also where the other peak's value lies
// in the range and the two could meet it by changing places. A range of Im is in the curve's unit
// whatever the solver's scale: the values are a thousandfold the model's, so that a range taken in
// the scaled unit would bind nothing.
TEST(FitCurve, BoundsKeepAParameterInTheirRange) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ParameterBound bound;
        std::optional<double> expected; // the parameter's value in the result, where it is known
    };
    const Case cases[] = {
        {"E around its value", {2, PeakQuantity::E, 1.15, 1.3}, 1.2},
        {"E below its value", {1, PeakQuantity::E, 0.5, 0.95}, 0.95},
        {"E below its value, the other peak's within", {2, PeakQuantity::E, 0.5, 1.15}, 1.15},
        {"E above its value, no upper end", {2, PeakQuantity::E, 1.25, Infinity}, 1.25},
        {"Tm below its value", {1, PeakQuantity::Tm, -Infinity, 398}, 398},
        {"Im above its value", {1, PeakQuantity::Im, 1100, Infinity}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSettings settings = Peaks(2);
        settings.bounds = {c.bound};
        MeasuredCurve curve = TwoPeakCurve();
        for (double& y : curve.values) {
            y *= 1000;
        }
        const FitResult result = FitCurve(curve, settings);
        const PeakResult& peak = result.peaks[static_cast<std::size_t>(c.bound.peak - 1)];
        const double value = c.bound.quantity == PeakQuantity::E    ? peak.e
                             : c.bound.quantity == PeakQuantity::Tm ? peak.tm
                                                                    : peak.im;
        if (c.expected) {
            EXPECT_NEAR(value, *c.expected, 1e-6 * *c.expected);
        }
        EXPECT_GE(value, c.bound.lower);
        EXPECT_LE(value, c.bound.upper);
    }
}

// Spikes of a third of the peak's height on a noisy curve: least squares is pulled off, the
// soft-L1 loss is not.
TEST(FitCurve, RobustLossIgnoresSpikes) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(3);
    testing::AddNoise(curve, 0.003, generator);
    for (std::size_t i : {30u, 70u, 95u, 120u, 150u, 180u}) {
        curve.values[i] += 0.35;
    }
    FitSettings settings = Peaks(2);
    const FitResult plain = FitCurve(curve, settings);
    settings.robust = true;
    const FitResult robust = FitCurve(curve, settings);
    for (std::size_t k = 0; k < 2; ++k) {
        const double robustError = std::abs(robust.peaks[k].e - TwoPeaks[k].e);
        const double plainError = std::abs(plain.peaks[k].e - TwoPeaks[k].e);
        EXPECT_LT(robustError, 0.01 * TwoPeaks[k].e) << k;
        EXPECT_LT(robustError, plainError / 3) << k;
        EXPECT_NEAR(robust.peaks[k].tm, TwoPeaks[k].tm, 0.2) << k;
    }
    EXPECT_TRUE(robust.robust);
}

// Noiseless curves of each kinetics, one per peak or one for all, give their peaks back to 1e-6:
// the fit is exact, and the search's first- or general-order peaks are taken into the kinetics
// asked for.
TEST(FitCurve, EveryKineticsGivesItsPeaksBack) {
    constexpr Kinetics General = Kinetics::GeneralOrder;
    constexpr Kinetics Mixed = Kinetics::MixedOrder;
    constexpr Kinetics Otor = Kinetics::OneTrapOneCentre;
    constexpr Kinetics Gaussian = Kinetics::GaussianEnergies;
    constexpr Kinetics Exponential = Kinetics::ExponentialEnergies;
    struct Case {
        const char* name;
        std::vector<PeakParameters> peaks;
    };
    // clang-format off
    const Case cases[] = {
        {"general order, b 1.5",      {{420, 1.0, 1.1, 1.5, General}}},
        {"general order, b 2.6",      {{420, 1.0, 1.1, 2.6, General}}},
        {"general order, two peaks",  {{400, 1.0, 1.0, 1.3, General}, {460, 0.5, 1.4, 1.8, General}}},
        {"mixed order, two peaks",    {{400, 1.0, 1.0, 0.3, Mixed}, {460, 0.6, 1.3, 0.8, Mixed}}},
        {"OTOR, R 0.2 and 3",         {{400, 1.0, 1.0, 0.2, Otor}, {460, 0.6, 1.3, 3, Otor}}},
        {"OTOR, strong retrapping",   {{420, 1.0, 1.1, 30, Otor}}},
        {"Gaussian, two peaks",       {{400, 1.0, 1.1, 0.03, Gaussian}, {470, 0.5, 1.4, 0.05, Gaussian}}},
        {"exponential, two peaks",    {{400, 1.0, 1.0, 0.02, Exponential}, {460, 0.5, 1.3, 0.04, Exponential}}},
        {"one of each",               {{380, 1.0, 0.9, 1, Kinetics::FirstOrder}, {430, 0.8, 1.2, 0.4, Otor},
                                       {480, 0.5, 1.5, 0.04, Gaussian}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredCurve curve = ModelCurve(c.peaks, EvenTemperatures(300, 560, 521));
        FitSettings settings = Peaks(static_cast<int>(c.peaks.size()));
        for (const PeakParameters& p : c.peaks) {
            settings.peakKinetics.push_back(p.kinetics);
        }
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.peaks.size(), c.peaks.size());
        for (std::size_t k = 0; k < c.peaks.size(); ++k) {
            SCOPED_TRACE(k);
            const PeakParameters& truth = c.peaks[k];
            const PeakResult& p = result.peaks[k];
            EXPECT_EQ(p.kinetics, truth.kinetics);
            EXPECT_NEAR(p.e / truth.e, 1.0, 1e-6);
            EXPECT_NEAR(p.tm / truth.tm, 1.0, 1e-6);
            EXPECT_NEAR(p.im / truth.im, 1.0, 1e-6);
            if (truth.kinetics != Kinetics::FirstOrder) {
                ASSERT_TRUE(p.parameter);
                EXPECT_NEAR(*p.parameter / truth.parameter, 1.0, 1e-6);
                EXPECT_TRUE(p.parameterSigma);
            } else {
                EXPECT_FALSE(p.parameter);
            }
        }
    }
}

// With noise, the automatic choice gives each peak the kinetics its curve was made of, and says
// what it tried: every kinetics for all peaks at once, then for each peak.
TEST(FitCurve, AutomaticKineticsChoosesEachPeaksOwn) {
    struct Case {
        const char* name;
        std::vector<PeakParameters> peaks;
    };
    // clang-format off
    const Case cases[] = {
        {"first order",          {{400, 1000, 1.0, 1, Kinetics::FirstOrder}, {460, 600, 1.3, 1, Kinetics::FirstOrder}}},
        {"OTOR",                 {{400, 1000, 1.0, 0.3, Kinetics::OneTrapOneCentre},
                                  {460, 600, 1.3, 0.3, Kinetics::OneTrapOneCentre}}},
        {"first order and mixed",{{400, 1000, 1.0, 1, Kinetics::FirstOrder}, {460, 600, 1.3, 0.7, Kinetics::MixedOrder}}},
        {"Gaussian",             {{400, 1000, 1.0, 0.05, Kinetics::GaussianEnergies},
                                  {470, 600, 1.3, 0.05, Kinetics::GaussianEnergies}}},
    };
    // clang-format on
    std::mt19937 generator(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredCurve curve = ModelCurve(c.peaks, EvenTemperatures(300, 560, 521));
        testing::AddNoise(curve, 2.0, generator);
        FitSettings settings = Peaks(static_cast<int>(c.peaks.size()));
        settings.automaticKinetics = true;
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.peaks.size(), c.peaks.size());
        for (std::size_t k = 0; k < c.peaks.size(); ++k) {
            EXPECT_EQ(result.peaks[k].kinetics, c.peaks[k].kinetics) << k;
        }
        // Six kinetics for all peaks, then six for each peak, one chosen in each round.
        ASSERT_EQ(result.kineticsTried.size(), 6 * (c.peaks.size() + 1));
        EXPECT_EQ(result.kineticsTried.front().peak, 0);
        EXPECT_EQ(std::count_if(result.kineticsTried.begin(), result.kineticsTried.end(),
                                [](const KineticsTried& t) { return t.chosen; }),
                  static_cast<long>(c.peaks.size() + 1));
    }
}

TEST(FitCurve, Backgrounds) {
    struct Case {
        Background kind;
        std::function<double(double)> background;
        std::vector<double> coefficients; // natural: a; a + b T; a + b exp(T/c)
    };
    const Case cases[] = {
        {Background::Constant, [](double) { return 0.05; }, {0.05}},
        {Background::Linear, [](double t) { return 0.02 + 1e-4 * t; }, {0.02, 1e-4}},
        {Background::Exponential,
         [](double t) { return 0.01 + 2e-5 * std::exp(t / 50); },
         {0.01, 2e-5, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MeasuredCurve curve = TwoPeakCurve();
        for (std::size_t i = 0; i < curve.values.size(); ++i) {
            curve.values[i] += c.background(curve.temperatures[i]);
        }
        FitSettings settings = Peaks(2);
        settings.background = c.kind;
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.background.coefficients.size(), c.coefficients.size());
        for (std::size_t j = 0; j < c.coefficients.size(); ++j) {
            EXPECT_NEAR(result.background.coefficients[j] / c.coefficients[j], 1.0, 1e-4) << j;
        }
        EXPECT_NEAR(result.peaks[0].e, 1.0, 1e-5);
        const FitComponents drawn = EvaluateFit(result, curve.temperatures);
        for (std::size_t i = 0; i < curve.temperatures.size(); i += 20) {
            EXPECT_NEAR(drawn.background[i], c.background(curve.temperatures[i]), 1e-6);
            EXPECT_NEAR(drawn.total[i], curve.values[i], 1e-6);
        }
    }
}

TEST(FitCurve, StartsFromTheUsersTemperatures) {
    // A weak peak in the flank of a strong one, started where the user says it is.
    const std::vector<PeakParameters> peaks = {{400, 1.0, 1.0, 1}, {418, 0.08, 1.3, 1}};
    const MeasuredCurve curve = ModelCurve(peaks, EvenTemperatures(320, 500, 181));
    FitSettings settings = Peaks(2);
    settings.startTemperatures = {400, 418};
    const FitResult result = FitCurve(curve, settings);
    EXPECT_NEAR(result.peaks[1].tm, 418, 1e-3);
    EXPECT_NEAR(result.peaks[1].e, 1.3, 1e-4);
}

// The counts from 1 up, with no background and with an exponential one, until two in a row lower
// no BIC (or one, once a count fits to the noise); the smallest dispersion-scaled BIC among the
// fits without a degenerate peak is kept.
TEST(FitCurve, AutomaticCountKeepsTheSmallestBicOfTheSoundFits) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(5);
    testing::AddNoise(curve, 0.002, generator);
    FitSettings settings;
    settings.maxPeaks = 6;
    settings.background.reset();
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.peaks.size(), 2u);
    EXPECT_EQ(result.background.kind, Background::None);
    const CountTried* chosen = nullptr;
    for (const CountTried& tried : result.countsTried) {
        if (tried.chosen) {
            EXPECT_EQ(chosen, nullptr) << "two chosen";
            chosen = &tried;
        }
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->peakCount, 2);
    EXPECT_TRUE(chosen->dropped.empty());
    for (const CountTried& tried : result.countsTried) {
        if (tried.dropped.empty()) {
            EXPECT_GE(tried.selectionBic, chosen->selectionBic) << tried.peakCount;
        }
    }
    // The curve is described by two peaks: no count of the kind's tried beyond two more.
    for (const Background kind : {Background::None, Background::Exponential}) {
        int highest = 0;
        for (const CountTried& tried : result.countsTried) {
            if (tried.background == kind) {
                highest = std::max(highest, tried.peakCount);
            }
        }
        EXPECT_GE(highest, 3);
        EXPECT_LE(highest, 4);
    }
}

// The same curve in amperes, in nanoamperes and in millions of counts gives the same peaks.
TEST(FitCurve, TheValuesScaleDoesNotMatter) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(2);
    testing::AddNoise(curve, 0.005, generator);
    const FitResult reference = FitCurve(curve, Peaks(2));
    for (double scale : {1e-12, 1e6}) {
        MeasuredCurve scaled = curve;
        for (double& value : scaled.values) {
            value *= scale;
        }
        const FitResult result = FitCurve(scaled, Peaks(2));
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(result.peaks[k].e, reference.peaks[k].e, 1e-8) << scale;
            EXPECT_NEAR(result.peaks[k].im / scale, reference.peaks[k].im, 1e-8) << scale;
            EXPECT_NEAR(*result.peaks[k].eSigma, *reference.peaks[k].eSigma, 1e-9) << scale;
        }
    }
}

TEST(FitCurve, PoissonWeightsOnCountingData) {
    MeasuredCurve curve =
        ModelCurve({{400, 5000, 1.0, 1}, {440, 3000, 1.2, 1}}, EvenTemperatures(300, 520, 441));
    std::mt19937 generator(9);
    for (double& value : curve.values) {
        value = std::poisson_distribution<int>(value + 20)(generator);
    }
    FitSettings settings = Peaks(2);
    settings.background = Background::Constant;
    settings.likelihood = Likelihood::Poisson;
    settings.unit = CurrentUnit::Counts;
    const FitResult result = FitCurve(curve, settings);
    // The Poisson likelihood on Poisson counts: Pearson's chi-square and the deviance per degree
    // of freedom near 1.
    EXPECT_EQ(result.likelihood, Likelihood::Poisson);
    ASSERT_TRUE(result.statistics.chi2Reduced && result.statistics.dispersion);
    EXPECT_NEAR(*result.statistics.chi2Reduced, 1.0, 0.2);
    EXPECT_NEAR(*result.statistics.dispersion, 1.0, 0.2);
    EXPECT_NEAR(result.peaks[0].e, 1.0, 5 * *result.peaks[0].eSigma);
    EXPECT_FALSE(result.peaks[0].trapDensity);
    EXPECT_FALSE(result.peaks[0].charge);
}

// The objective the data choose: counts that their model describes to their counting noise are
// fitted by Poisson; counts whose model misfits them far beyond it (one first-order peak for a
// peak of second order), and counts whose noise is not counting noise, by least squares; currents
// by least squares; --weights as asked. The report says why, with the measured noise.
TEST(FitCurve, TheDataChooseTheObjective) {
    struct Case {
        const char* name;
        std::vector<PeakParameters> peaks;
        CurrentUnit unit;
        std::optional<Likelihood> asked;
        bool counting; // Poisson counts, else the mean with Gaussian noise of one size
        Likelihood fitted;
        ObjectiveReason reason;
    };
    const std::vector<PeakParameters> two = {{400, 5000, 1.0, 1}, {440, 3000, 1.2, 1}};
    const std::vector<PeakParameters> secondOrder = {{400, 20000, 1.0, 2, Kinetics::GeneralOrder},
                                                     {440, 3000, 1.2, 2, Kinetics::GeneralOrder}};
    const Case cases[] = {
        {"Poisson counts of first-order peaks", two, CurrentUnit::Counts, std::nullopt, true,
         Likelihood::Poisson, ObjectiveReason::ReachesNoise},
        {"counts of second order fitted in first", secondOrder, CurrentUnit::Counts, std::nullopt,
         true, Likelihood::LeastSquares, ObjectiveReason::AboveNoise},
        {"counts whose noise is one size at every level", two, CurrentUnit::Counts, std::nullopt,
         false, Likelihood::LeastSquares, ObjectiveReason::NoiseNotCounting},
        {"a current", two, CurrentUnit::Nanoampere, std::nullopt, false, Likelihood::LeastSquares,
         ObjectiveReason::Currents},
        {"Poisson asked for the misfitting counts", secondOrder, CurrentUnit::Counts,
         Likelihood::Poisson, true, Likelihood::Poisson, ObjectiveReason::Asked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredCurve curve = ModelCurve(c.peaks, EvenTemperatures(300, 560, 521));
        std::mt19937 generator(9);
        for (double& value : curve.values) {
            value = c.counting ? std::poisson_distribution<int>(value + 20)(generator)
                               : value + 200 + std::normal_distribution<double>(0, 40)(generator);
        }
        FitSettings settings = Peaks(2);
        settings.kinetics = Kinetics::FirstOrder;
        settings.background = Background::Constant;
        settings.likelihood = c.asked;
        settings.unit = c.unit;
        settings.heatingRate = 60;
        const FitResult result = FitCurve(curve, settings);
        EXPECT_EQ(result.likelihood, c.fitted);
        EXPECT_EQ(result.objectiveChoice.reason, c.reason);
        ASSERT_TRUE(result.objectiveChoice.noiseRatioModelFree);
        if (c.counting) {
            EXPECT_NEAR(*result.objectiveChoice.noiseRatioModelFree, 1, 0.15);
        }
        const bool misfitSaid =
            std::any_of(result.warnings.begin(), result.warnings.end(),
                        [](const FitWarning& w) { return w.code == WarningCode::AboveNoise; });
        EXPECT_EQ(misfitSaid, c.peaks[0].kinetics == Kinetics::GeneralOrder) << c.name;
    }
}

// A peak whose maximum lies beyond the data's end is fitted on the shape its model gives the part
// not measured, and a sound neighbour that shares the curve with it leans on that shape: its E
// comes out several of its standard errors off. The neighbour is told.
TEST(FitCurve, ANeighbourOfAPeakCutAtTheEndIsSaid) {
    MeasuredCurve curve =
        ModelCurve({{420, 5000, 1.2, 1}, {475, 6000, 1.4, 1}}, EvenTemperatures(320, 469.5, 300));
    std::mt19937 generator(0);
    for (double& value : curve.values) {
        value = std::poisson_distribution<int>(value)(generator);
    }
    FitSettings settings = Peaks(2);
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;
    const FitResult result = FitCurve(curve, settings);
    ASSERT_EQ(result.peaks.size(), 2u);
    auto said = [&](WarningCode code, int peak) {
        return std::any_of(result.warnings.begin(), result.warnings.end(),
                           [&](const FitWarning& w) { return w.code == code && w.peak == peak; });
    };
    EXPECT_TRUE(said(WarningCode::OutsideData, 2));
    EXPECT_TRUE(said(WarningCode::NeighbourCut, 1));
    EXPECT_FALSE(result.peaks[0].degenerate);
}

TEST(FitCurve, RefusesSettingsItCannotFit) {
    struct Case {
        const char* name;
        std::function<void(FitSettings&)> change;
        int points;
        std::string message;
    };
    const Case cases[] = {
        {"no peaks", [](FitSettings& s) { s.peakCount = 0; }, 221,
         "ピークの数は 1 から 13 にして下さい"},
        {"fourteen peaks", [](FitSettings& s) { s.peakCount = 14; }, 221,
         "ピークの数は 1 から 13 にして下さい"},
        {"automatic up to fourteen", [](FitSettings& s) { s.peakCount.reset(), s.maxPeaks = 14; },
         221, "ピークの数は 1 から 13 にして下さい"},
        {"fewer than 2 points a free parameter", [](FitSettings& s) { s.peakCount = 4; }, 23,
         "データ点が 23 点しかありません: ピーク 4 個のフィットのパラメータ 12 個には 24 "
         "点以上が必要です"},
        {"13 general-order peaks on 50 points",
         [](FitSettings& s) {
             s.peakCount = 13;
             s.kinetics = Kinetics::GeneralOrder;
         },
         50,
         "データ点が 50 点しかありません: ピーク 13 個のフィットのパラメータ 52 個には 104 "
         "点以上が必要です"},
        {"a value held twice",
         [](FitSettings& s) {
             s.fixed = {{1, PeakQuantity::E, 1}, {1, PeakQuantity::E, 2}};
         },
         221, "ピーク 1 の E が二度固定されています"},
        {"a fixed peak that is not there",
         [](FitSettings& s) {
             s.fixed = {{3, PeakQuantity::E, 1}};
         },
         221, "固定するピーク 3 がありません: ピークは 2 個です"},
        {"a fixed energy out of bounds",
         [](FitSettings& s) {
             s.fixed = {{1, PeakQuantity::E, 6}};
         },
         221, "ピーク 1 の E=6 は範囲 0.1–5 の外にあります"},
        {"a fixed Tm outside the data",
         [](FitSettings& s) {
             s.fixed = {{1, PeakQuantity::Tm, 250}};
         },
         221, "ピーク 1 の固定したピーク温度 Tm=250 K がデータの温度範囲 300–520 K の外にあります"},
        {"the order fixed in first order",
         [](FitSettings& s) {
             s.fixed = {{1, PeakQuantity::Order, 1.5}};
         },
         221,
         "ピーク 1 の b を固定できません: ピークの反応速度論は first です (b は general "
         "のパラメータです)"},
        {"R held on a peak of another kinetics",
         [](FitSettings& s) {
             s.peakKinetics = {Kinetics::FirstOrder, Kinetics::MixedOrder};
             s.fixed = {{2, PeakQuantity::RetrappingRatio, 0.5}};
         },
         221,
         "ピーク 2 の R を固定できません: ピークの反応速度論は mixed です (R は otor "
         "のパラメータです)"},
        {"a kinetics per peak for another count",
         [](FitSettings& s) {
             s.peakCount = 3;
             s.peakKinetics = {Kinetics::FirstOrder, Kinetics::OneTrapOneCentre};
         },
         221, "ピークごとの反応速度論が 2 個あります: ピーク数 3 と合いません"},
        {"alpha held outside its range",
         [](FitSettings& s) {
             s.kinetics = Kinetics::MixedOrder;
             s.fixed = {{1, PeakQuantity::Alpha, 1.5}};
         },
         221, "ピーク 1 の alpha=1.5 は範囲 0.001–0.999 の外にあります"},
        {"a range of E above the fit's",
         [](FitSettings& s) {
             s.bounds = {{1, PeakQuantity::E, 6, 7}};
         },
         221, "ピーク 1 の E の範囲 6–7 がフィットの範囲 0.1–5 の外にあります"},
        {"a range of Tm beside the points fitted",
         [](FitSettings& s) {
             s.fitRange.upper = 480;
             s.bounds = {{2, PeakQuantity::Tm, 490, INFINITY}};
         },
         221, "ピーク 2 の Tm の範囲 490–inf がフィットの範囲 300–480 の外にあります"},
        {"an empty range",
         [](FitSettings& s) {
             s.bounds = {{1, PeakQuantity::E, 1.2, 1.2}};
         },
         221, "ピーク 1 の E の範囲 1.2–1.2 が空です: 下限を上限より小さくして下さい"},
        {"a range upside down",
         [](FitSettings& s) {
             s.bounds = {{1, PeakQuantity::Im, 2, 1}};
         },
         221, "ピーク 1 の Im の範囲 2–1 が空です: 下限を上限より小さくして下さい"},
        {"a range of a peak not fitted",
         [](FitSettings& s) {
             s.bounds = {{3, PeakQuantity::E, 1, 2}};
         },
         221, "範囲を指定したピーク 3 がありません: ピークは 2 個です"},
        {"a range given twice",
         [](FitSettings& s) {
             s.bounds = {{1, PeakQuantity::E, 1, 2}, {1, PeakQuantity::E, 0.5, 1.5}};
         },
         221, "ピーク 1 の E の範囲が二度指定されています"},
        {"a range of the order in first order",
         [](FitSettings& s) {
             s.bounds = {{1, PeakQuantity::Order, 1.2, 2}};
         },
         221,
         "ピーク 1 の b に範囲を指定できません: ピークの反応速度論は first です (b は general "
         "のパラメータです)"},
        {"a held value outside its range",
         [](FitSettings& s) {
             s.fixed = {{1, PeakQuantity::E, 1.5}};
             s.bounds = {{1, PeakQuantity::E, 0.8, 1.2}};
         },
         221, "ピーク 1 の E の固定値 1.5 が指定した範囲 0.8–1.2 の外にあります"},
        {"a start outside the data", [](FitSettings& s) { s.startTemperatures = {280}; }, 221,
         "ピーク温度の開始値 280 K がデータの温度範囲 300–520 K の外にあります"},
        {"more starts than peaks",
         [](FitSettings& s) {
             s.startTemperatures = {350, 400, 450};
         },
         221, "ピーク温度の開始値が 3 個ありますが、ピークは 2 個です"},
        {"heating rate zero", [](FitSettings& s) { s.heatingRate = 0; }, 221,
         "温度上昇率は正の値にして下さい"},
        {"negative area", [](FitSettings& s) { s.area = -1; }, 221, "断面積は正の値にして下さい"},
        {"a fit range upside down",
         [](FitSettings& s) {
             s.fitRange = {480, 320};
         },
         221, "フィットの温度範囲 480–320 K の下限が上限より高くありません"},
        {"a fit range of one temperature",
         [](FitSettings& s) {
             s.fitRange = {400, 400};
         },
         221, "フィットの温度範囲 400–400 K の下限が上限より高くありません"},
        {"a fit range above the data",
         [](FitSettings& s) {
             s.fitRange = {600, 700};
         },
         221,
         "フィットの温度範囲 600–700 K にデータ点がありません: データの温度範囲は 300–520 K "
         "です"},
        {"a fit range below the data",
         [](FitSettings& s) {
             s.fitRange = {200, 250};
         },
         221,
         "フィットの温度範囲 200–250 K にデータ点がありません: データの温度範囲は 300–520 K "
         "です"},
        {"a fit range of six points for six parameters",
         [](FitSettings& s) {
             s.fitRange = {400, 405};
         },
         221,
         "フィットの温度範囲 400–405 K のデータ点は 6 点です: ピーク 2 個のフィットのパラメータ 6 "
         "個には 12 点以上が必要です"},
        {"an open fit range of eight points", [](FitSettings& s) { s.fitRange.lower = 513; }, 221,
         "フィットの温度範囲 513–520 K のデータ点は 8 点です: ピーク 2 個のフィットのパラメータ 6 "
         "個には 12 点以上が必要です"},
        {"a fit range below 0 K", [](FitSettings& s) { s.fitRange.lower = -5; }, 221,
         "フィットの温度範囲の端 -5 K は正の有限な値にして下さい"},
        {"a start below the fit range",
         [](FitSettings& s) { s.fitRange.lower = 380, s.startTemperatures = {350}; }, 221,
         "ピーク温度の開始値 350 K がデータの温度範囲 380–520 K の外にあります"},
    };
    for (const Case& c : cases) {
        FitSettings settings = Peaks(2);
        c.change(settings);
        try {
            FitCurve(TwoPeakCurve(c.points), settings);
            ADD_FAILURE() << c.name;
        } catch (const ESettingsError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
    // A saved file whose heating rate or area cannot be read is fitted only with the user's.
    for (const bool heatingRate : {true, false}) {
        MeasuredCurve saved = TwoPeakCurve();
        saved.source = "saved.txt";
        (heatingRate ? saved.unreadableHeatingRate : saved.unreadableArea) = "2x";
        FitSettings settings = Peaks(2);
        try {
            FitCurve(saved, settings);
            ADD_FAILURE() << heatingRate;
        } catch (const ESettingsError& e) {
            EXPECT_EQ(e.Message(),
                      heatingRate
                          ? "ファイル saved.txt の温度上昇率 '2x' は正の数値ではありません: "
                            "温度上昇率を指定して下さい"
                          : "ファイル saved.txt の断面積 '2x' は正の数値ではありません: "
                            "断面積を指定して下さい");
        }
        (heatingRate ? settings.heatingRate : settings.area) = 3;
        EXPECT_NO_THROW(FitCurve(saved, settings));
    }
}

MeasuredCurve Negated(MeasuredCurve curve) {
    for (double& value : curve.values) {
        value = -value;
    }
    return curve;
}

// A depolarisation current of either sign gives the same peaks: the negative copy of a noisy curve
// is fitted negated, which gives the fit the very numbers of the positive one, and says so.
TEST(FitCurve, ANegativeCurveGivesThePeaksOfItsPositiveCopy) {
    MeasuredCurve positive = TwoPeakCurve();
    std::mt19937 generator(11);
    testing::AddNoise(positive, 0.01, generator);
    const FitResult expected = FitCurve(positive, Peaks(2));
    const FitResult flipped = FitCurve(Negated(positive), Peaks(2));
    EXPECT_EQ(expected.sign, ValueSign::Keep);
    EXPECT_EQ(flipped.sign, ValueSign::Flip);
    ASSERT_EQ(flipped.peaks.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(flipped.peaks[k].tm, expected.peaks[k].tm);
        EXPECT_EQ(flipped.peaks[k].e, expected.peaks[k].e);
        EXPECT_EQ(flipped.peaks[k].im, expected.peaks[k].im);
        EXPECT_EQ(flipped.peaks[k].eSigma, expected.peaks[k].eSigma);
        EXPECT_NEAR(flipped.peaks[k].e, TwoPeaks[k].e, 0.02);
    }
    EXPECT_EQ(flipped.statistics.objective, expected.statistics.objective);
    ASSERT_FALSE(flipped.warnings.empty());
    EXPECT_EQ(flipped.warnings.front().code, WarningCode::SignFlipped);
    EXPECT_FALSE(flipped.warnings.front().peak);
    EXPECT_FALSE(Disqualifies(WarningCode::SignFlipped));
    for (const FitWarning& w : expected.warnings) {
        EXPECT_NE(w.code, WarningCode::SignFlipped);
    }
}

// A black-body rise beyond the fit range is left out: the peaks below it come out as those of
// the curve without the rise, which the exact model of noise-free data gives to the rounding.
TEST(FitCurve, AFitRangeLeavesTheRiseAtTheHighEndOut) {
    const std::vector<double> temperatures = EvenTemperatures(300, 560, 261);
    const MeasuredCurve clean = ModelCurve(TwoPeaks, temperatures);
    MeasuredCurve risen = clean;
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        if (temperatures[i] > 500) {
            risen.values[i] += 0.2 * std::expm1((temperatures[i] - 500) / 8);
        }
    }
    FitSettings settings = Peaks(2);
    settings.fitRange.upper = 500;
    const FitResult ranged = FitCurve(risen, settings);
    const FitResult reference = FitCurve(clean, Peaks(2));
    ASSERT_EQ(ranged.peaks.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(ranged.peaks[k].e, TwoPeaks[k].e, 1e-6);
        EXPECT_NEAR(ranged.peaks[k].tm, TwoPeaks[k].tm, 1e-6 * TwoPeaks[k].tm);
        EXPECT_NEAR(ranged.peaks[k].e, reference.peaks[k].e, 1e-6);
        EXPECT_NEAR(ranged.peaks[k].tm, reference.peaks[k].tm, 1e-6 * TwoPeaks[k].tm);
    }
    EXPECT_EQ(ranged.statistics.points, 201);
    EXPECT_EQ(ranged.fitTo, 500);
    // The fixture shows the fault the range mends: fitted whole, the rise pulls the peaks away.
    const FitResult whole = FitCurve(risen, Peaks(2));
    EXPECT_GT(std::abs(whole.peaks[1].e - TwoPeaks[1].e), 1e-3);
}

// A range that cuts the low end leaves the heating's start where it was: the traps empty from
// the first temperature read. Taking T0 from the range would shift every peak's integral and
// miss the truth of this noise-free curve by far more than 1e-6.
TEST(FitCurve, AFitRangeCuttingTheLowEndKeepsTheHeatingsStart) {
    const MeasuredCurve curve = TwoPeakCurve();
    for (const double lower : {360.0, 385.0}) {
        SCOPED_TRACE(lower);
        FitSettings settings = Peaks(2);
        settings.fitRange.lower = lower;
        const FitResult result = FitCurve(curve, settings);
        EXPECT_EQ(result.startTemperature, 300);
        EXPECT_EQ(result.fitFrom, lower);
        EXPECT_EQ(result.statistics.points, static_cast<int>(521 - lower));
        ASSERT_EQ(result.peaks.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(result.peaks[k].e, TwoPeaks[k].e, 1e-6);
            EXPECT_NEAR(result.peaks[k].tm, TwoPeaks[k].tm, 1e-6 * TwoPeaks[k].tm);
            EXPECT_NEAR(result.peaks[k].im, TwoPeaks[k].im, 1e-6);
        }
        // The model is drawn at every point read, below the range too, and is the curve there.
        const FitComponents drawn = EvaluateFit(result, curve.temperatures);
        for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
            EXPECT_NEAR(drawn.total[i], curve.values[i], 1e-6) << curve.temperatures[i];
        }
    }
}

TEST(FitCurve, TheSignFittedFollowsTheSettingAndTheCurve) {
    struct Case {
        const char* name;
        bool negative; // the curve's peaks below zero
        ValueSign asked;
        CurrentUnit unit;
        bool refused; // no positive value to fit
        ValueSign fitted;
    };
    const Case cases[] = {
        {"negative, automatic", true, ValueSign::Automatic, CurrentUnit::Nanoampere, false,
         ValueSign::Flip},
        {"positive, automatic", false, ValueSign::Automatic, CurrentUnit::Nanoampere, false,
         ValueSign::Keep},
        {"negative, kept", true, ValueSign::Keep, CurrentUnit::Nanoampere, true, ValueSign::Keep},
        {"positive, flipped", false, ValueSign::Flip, CurrentUnit::Nanoampere, true,
         ValueSign::Flip},
        // Negative counts are a background taken away, never flipped unless asked.
        {"negative counts, automatic", true, ValueSign::Automatic, CurrentUnit::Counts, true,
         ValueSign::Keep},
        {"negative counts, flipped", true, ValueSign::Flip, CurrentUnit::Counts, false,
         ValueSign::Flip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts of a few thousand, so that a Poisson fit of the flipped counts has its ground.
        MeasuredCurve curve =
            ModelCurve({{400, 5000, 1.0, 1}, {440, 3000, 1.2, 1}}, EvenTemperatures(300, 520, 221));
        if (c.negative) {
            curve = Negated(curve);
        }
        FitSettings settings = Peaks(2);
        settings.sign = c.asked;
        settings.unit = c.unit;
        if (c.refused) {
            try {
                FitCurve(curve, settings);
                ADD_FAILURE() << "fitted";
            } catch (const EAnalysisError& e) {
                EXPECT_EQ(e.Message(), messages::NoPositiveValues);
            }
            continue;
        }
        const FitResult result = FitCurve(curve, settings);
        EXPECT_EQ(result.sign, c.fitted);
        const bool said =
            std::any_of(result.warnings.begin(), result.warnings.end(),
                        [](const FitWarning& w) { return w.code == WarningCode::SignFlipped; });
        EXPECT_EQ(said, c.fitted == ValueSign::Flip);
        EXPECT_NEAR(result.peaks[0].tm, 400, 1e-3);
        EXPECT_NEAR(result.peaks[1].im, 3000, 1e-2);
        if (c.unit == CurrentUnit::Counts) {
            EXPECT_EQ(result.likelihood, Likelihood::Poisson);
        }
    }
}

// The unit a curve is fitted in is the user's when given, else what the file says of its values,
// else nA; counts go to the Poisson likelihood, and only currents have a trap density.
TEST(FitCurve, TheUnitIsTheUsersElseTheFilesElseNanoamperes) {
    struct Case {
        const char* name;
        std::optional<CurrentUnit> file;
        std::optional<CurrentUnit> given;
        CurrentUnit fitted;
    };
    const Case cases[] = {
        {"neither says", std::nullopt, std::nullopt, CurrentUnit::Nanoampere},
        {"a TL record's counts", CurrentUnit::Counts, std::nullopt, CurrentUnit::Counts},
        {"nA over the file's counts", CurrentUnit::Counts, CurrentUnit::Nanoampere,
         CurrentUnit::Nanoampere},
        {"counts over a saved calculation's nA", CurrentUnit::Nanoampere, CurrentUnit::Counts,
         CurrentUnit::Counts},
        {"pA for a file that does not say", std::nullopt, CurrentUnit::Picoampere,
         CurrentUnit::Picoampere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredCurve curve = ModelCurve({{400, 5000, 1.0, 1}}, EvenTemperatures(300, 480, 181));
        curve.unit = c.file;
        FitSettings settings = Peaks(1);
        settings.unit = c.given;
        EXPECT_EQ(UnitOfFit(curve, settings), c.fitted);
        const FitResult result = FitCurve(curve, settings);
        EXPECT_EQ(result.unit, c.fitted);
        const bool counts = c.fitted == CurrentUnit::Counts;
        EXPECT_EQ(result.likelihood, counts ? Likelihood::Poisson : Likelihood::LeastSquares);
        EXPECT_EQ(result.peaks[0].trapDensity.has_value(), !counts);
    }
}

// A curve a caller built without the reader gets the reader's checks.
TEST(FitCurve, RefusesPointsTheReaderWouldRefuse) {
    struct Case {
        std::size_t point;
        double temperature;
        double value;
        std::string message;
    };
    const Case cases[] = {
        {5, 305, NAN, "ファイル model の 6 行目: 'nan' は有限の数値ではありません"},
        {7, INFINITY, 0.1, "ファイル model の 8 行目: 'inf' は有限の数値ではありません"},
        {3, 301, 0.1,
         "ファイル model の 4 行目: 温度 301 K が前の行の温度 302 K より高くありません"},
    };
    for (const Case& c : cases) {
        MeasuredCurve curve = TwoPeakCurve();
        curve.temperatures[c.point] = c.temperature;
        curve.values[c.point] = c.value;
        try {
            FitCurve(curve, Peaks(2));
            ADD_FAILURE() << c.message;
        } catch (const EAnalysisError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

class CountingObserver : public FitObserver {
public:
    explicit CountingObserver(int stopAfterStarts) : stopAfter_(stopAfterStarts) {}
    bool StopRequested() override {
        ++questions;
        return starts.size() >= static_cast<std::size_t>(stopAfter_);
    }
    void StartBegun(const FitProgress& progress) override { starts.push_back(progress); }
    void StageBegun(const StageProgress& progress) override { stages.push_back(progress); }

    int questions = 0;
    std::vector<FitProgress> starts;
    std::vector<StageProgress> stages;

private:
    int stopAfter_;
};

TEST(FitCurve, ReportsProgressAndStopsWhenAsked) {
    FitSettings settings;
    settings.maxPeaks = 3;
    CountingObserver following(1000);
    FitCurve(TwoPeakCurve(), settings, &following);
    ASSERT_FALSE(following.starts.empty());
    EXPECT_EQ(following.starts.front().peakCount, 1);
    EXPECT_EQ(following.starts.front().countIndex, 1);
    EXPECT_EQ(following.starts.back().countTotal, 3);
    EXPECT_GT(following.questions, static_cast<int>(following.starts.size()));

    // Asked to stop after the third start: within the solve that follows, between iterations.
    CountingObserver stopping(3);
    EXPECT_THROW(FitCurve(TwoPeakCurve(), settings, &stopping), EFitCancelled);
    EXPECT_EQ(stopping.starts.size(), 3u);
}

// Every stage after the counts tells itself: the choice of kinetics counts its trials, a round of
// six kinetics for all peaks and one for each peak, and an analysis of counts by least squares
// ends with its Poisson probe. The stages come in their order, each once for each objective.
TEST(FitCurve, TellsEachStageAndTheChoiceOfKineticsItsSteps) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(4);
    for (double& y : curve.values) {
        y = std::poisson_distribution<int>(2000 * y + 20)(generator);
    }
    FitSettings settings = Peaks(2);
    settings.automaticKinetics = true;
    settings.kineticsGiven = true;
    settings.unit = CurrentUnit::Counts;
    CountingObserver following(std::numeric_limits<int>::max());
    FitCurve(curve, settings, &following);
    ASSERT_FALSE(following.stages.empty());
    std::vector<FitStage> entered;
    int kineticsSteps = 0;
    for (const StageProgress& p : following.stages) {
        if (entered.empty() || entered.back() != p.stage) {
            entered.push_back(p.stage);
        }
        if (p.stage == FitStage::Kinetics && p.likelihood == Likelihood::LeastSquares) {
            EXPECT_EQ(p.step, ++kineticsSteps);
            EXPECT_EQ(p.steps, 3 * 6);
        }
    }
    EXPECT_EQ(kineticsSteps, 3 * 6);
    const std::vector<FitStage> leastSquares = {FitStage::Counts, FitStage::Kinetics,
                                                FitStage::EnergyIntervals, FitStage::PoissonProbe};
    ASSERT_GE(entered.size(), leastSquares.size());
    EXPECT_EQ(std::vector<FitStage>(entered.begin(), entered.begin() + 4), leastSquares);
}

// A curve of a million points is stopped wherever the request comes: in the checks of its
// points before any start (after 0 starts), in the search's solves on the averaged curve, and
// in the last solve, the polish on every fitted point, and the description after it (after the
// last start). Each ends with the cancel, never with a result.
TEST(FitCurve, StopsAnywhereInALongFit) {
    MeasuredCurve curve = ModelCurve({{380, 1.0, 1.0, 1}, {430, 0.6, 1.2, 1}, {500, 0.8, 1.4, 1}},
                                     EvenTemperatures(300, 600, 1000000));
    std::mt19937 generator(7);
    testing::AddNoise(curve, 0.005, generator);
    const FitSettings settings = Peaks(3);
    CountingObserver following(std::numeric_limits<int>::max());
    FitCurve(curve, settings, &following);
    const int starts = static_cast<int>(following.starts.size());
    ASSERT_GT(starts, 2);
    for (const int stopAfter : {0, 1, starts / 2, starts}) {
        CountingObserver stopping(stopAfter);
        EXPECT_THROW(FitCurve(curve, settings, &stopping), EFitCancelled) << stopAfter;
        EXPECT_EQ(stopping.starts.size(), static_cast<std::size_t>(stopAfter));
    }
}

// Three peaks asked of a two-peak curve: the one the data cannot hold is marked degenerate and
// gets no model-free estimate, and the two real ones keep their values and standard errors.
TEST(FitCurve, ADegeneratePeakLeavesTheOthersTheirStandardErrors) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(3);
    testing::AddNoise(curve, 0.002, generator);
    const FitResult result = FitCurve(curve, Peaks(3));
    ASSERT_EQ(result.peaks.size(), 3u);
    ASSERT_FALSE(result.warnings.empty());
    int degenerate = 0;
    std::vector<const PeakResult*> sound;
    for (const PeakResult& peak : result.peaks) {
        if (peak.degenerate) {
            ++degenerate;
            EXPECT_FALSE(peak.modelFree.initialRiseE || peak.modelFree.peakShapeE ||
                         peak.modelFree.bucciFieschiE);
        } else {
            sound.push_back(&peak);
        }
    }
    EXPECT_GE(degenerate, 1);
    for (const PeakResult* peak : sound) {
        EXPECT_TRUE(peak->tmSigma && peak->imSigma && peak->eSigma && peak->nuSigma);
    }
    // Each true peak is found among the sound ones, within a few standard errors.
    for (const PeakParameters& truth : TwoPeaks) {
        SCOPED_TRACE(truth.tm);
        const auto found = std::find_if(sound.begin(), sound.end(), [&](const PeakResult* p) {
            return std::abs(p->tm - truth.tm) < 2;
        });
        if (found != sound.end()) {
            EXPECT_NEAR((*found)->e, truth.e, 5 * *(*found)->eSigma + 0.01);
        }
    }
    for (const FitWarning& warning : result.warnings) {
        ASSERT_TRUE(warning.peak);
        EXPECT_FALSE(warning.message.empty());
    }
}

// Above 20,000 points the fit works on averages of neighbours, so that its time stays linear in
// the points; the report says so, and the peaks are those of the whole curve.
TEST(FitCurve, ManyPointsAreFittedAsAveragesOfNeighbours) {
    MeasuredCurve curve = TwoPeakCurve(50001);
    std::mt19937 generator(4);
    testing::AddNoise(curve, 0.01, generator);
    const FitResult result = FitCurve(curve, Peaks(2));
    EXPECT_EQ(result.pointsRead, 50001u);
    EXPECT_EQ(result.binWidth, 3);
    EXPECT_EQ(result.statistics.points, 16667);
    EXPECT_DOUBLE_EQ(result.startTemperature, 300);
    ASSERT_EQ(result.peaks.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(result.peaks[k].e, TwoPeaks[k].e, 5 * *result.peaks[k].eSigma);
        EXPECT_NEAR(result.peaks[k].tm, TwoPeaks[k].tm, 5 * *result.peaks[k].tmSigma);
    }
}

// Counts below zero (a curve whose background was taken away before) are no Poisson counts:
// least squares, said as a warning that leaves the fit standing. A file whose temperatures stepped
// back is fitted in order, with the number of points moved said.
TEST(FitCurve, WhatTheReaderAndTheLikelihoodChangedIsSaid) {
    MeasuredCurve curve =
        ModelCurve({{400, 5000, 1.0, 1}, {440, 3000, 1.2, 1}}, EvenTemperatures(300, 520, 221));
    std::mt19937 generator(8);
    testing::AddNoise(curve, 30, generator);
    curve.reorderedPoints = 2;
    FitSettings settings = Peaks(2);
    settings.unit = CurrentUnit::Counts;
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.likelihood, Likelihood::LeastSquares);
    std::vector<WarningCode> codes;
    for (const FitWarning& warning : result.warnings) {
        codes.push_back(warning.code);
        EXPECT_FALSE(warning.peak);
    }
    EXPECT_EQ(codes,
              (std::vector<WarningCode>{WarningCode::PointsReordered, WarningCode::NotCounts}));
    EXPECT_FALSE(result.peaks[0].degenerate || result.peaks[1].degenerate);
}

// Whatever a library below the fit throws (here the observer, which Ceres calls) ends the fit
// with EAnalysisError in the user's words, never in std::terminate; a cancel stays a cancel.
TEST(FitCurve, ForeignExceptionsBecomeAFailedFit) {
    struct Throwing final : FitObserver {
        bool StopRequested() override { throw std::runtime_error("solver exploded"); }
        void StartBegun(const FitProgress&) override {}
    } throwing;
    try {
        FitCurve(TwoPeakCurve(), Peaks(2), &throwing);
        ADD_FAILURE() << "no exception";
    } catch (const EAnalysisError& e) {
        EXPECT_EQ(e.Message(), messages::FitFailedInLibrary);
    }
    struct Stopping final : FitObserver {
        bool StopRequested() override { return true; }
        void StartBegun(const FitProgress&) override {}
    } stopping;
    EXPECT_THROW(FitCurve(TwoPeakCurve(), Peaks(2), &stopping), EFitCancelled);
}

// The same curve and settings give the same result bit for bit, also on several threads at
// once: no state outside the call.
TEST(FitCurve, DeterministicAndReentrant) {
    MeasuredCurve curve = TwoPeakCurve();
    std::mt19937 generator(1);
    testing::AddNoise(curve, 0.01, generator);
    FitSettings settings;
    settings.maxPeaks = 3;
    const FitResult first = FitCurve(curve, settings);
    std::vector<FitResult> parallel(3);
    std::vector<std::thread> threads;
    for (FitResult& result : parallel) {
        threads.emplace_back([&] { result = FitCurve(curve, settings); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const FitResult& again : parallel) {
        ASSERT_EQ(again.peaks.size(), first.peaks.size());
        for (std::size_t k = 0; k < first.peaks.size(); ++k) {
            EXPECT_EQ(again.peaks[k].e, first.peaks[k].e);
            EXPECT_EQ(again.peaks[k].tm, first.peaks[k].tm);
            EXPECT_EQ(again.peaks[k].eSigma, first.peaks[k].eSigma);
        }
        EXPECT_EQ(again.statistics.bic, first.statistics.bic);
    }
}

} // namespace
} // namespace vorn::analysis
