// The standard errors of a fit of counting data, judged as a statistician judges them: over
// hundreds of copies of one glow curve with their own Poisson noise, the truth must lie within
// one reported standard error as often as a standard error promises (68.3 %), and the estimates
// must not be biased beyond a fraction of their standard error. First order over 240 copies of
// three peaks; each other kinetics over copies of two overlapping peaks, for E, Tm and the
// kinetics' own parameter, and the corners where fits stopped short: peaks of high order with
// the kinetics chosen automatically, a wide distribution of energies. Where the likelihood of E
// has several maxima, the intervals of E that the fit gives instead hold the truth at their
// rate.

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/SettingNames.h"
#include "analysis/fit/ForEachOnThreads.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PrepareFit.h"

#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include "tests/analysis/KineticsShortNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <random>
#include <string>

namespace vorn::analysis {
namespace {

using namespace testing;

using testing::TrueLevel;

struct Tally {
    int within = 0;
    int total = 0;
    std::vector<double> zSum;

    void Add(std::size_t peak, double z) {
        zSum.resize(std::max(zSum.size(), peak + 1), 0.0);
        zSum[peak] += z;
        within += std::abs(z) <= 1;
        ++total;
    }
};

TEST(Calibration, PoissonStandardErrorsCoverTheTruthAtTheirRate) {
    // Three overlapping first-order levels of a few thousand counts, heated at 1 K/s.
    const std::vector<TrueLevel> truth = {{380, 2500, 1.0}, {415, 4000, 1.25}, {455, 1800, 1.45}};
    std::vector<double> temperatures;
    for (int i = 0; i < 400; ++i) {
        temperatures.push_back(320 + 0.5 * i);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(truth, temperatures, 1.0);
    FitSettings settings;
    settings.peakCount = 3;
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;

    constexpr int Copies = 240;
    std::mt19937 generator(2026);
    Tally e, tm;
    for (int copy = 0; copy < Copies; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.likelihood, Likelihood::Poisson);
        ASSERT_EQ(fit.peaks.size(), truth.size());
        for (std::size_t k = 0; k < truth.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            ASSERT_TRUE(p.eSigma && p.tmSigma) << copy << " " << k;
            e.Add(k, (p.e - truth[k].e) / *p.eSigma);
            tm.Add(k, (p.tm - truth[k].tm) / *p.tmSigma);
        }
    }
    for (const auto& [name, tally] : {std::pair{"E", &e}, std::pair{"Tm", &tm}}) {
        SCOPED_TRACE(name);
        // 720 draws: 68.3 % with a binomial spread of 1.7 %.
        const double coverage = static_cast<double>(tally->within) / tally->total;
        EXPECT_GT(coverage, 0.63);
        EXPECT_LT(coverage, 0.73);
        for (std::size_t k = 0; k < truth.size(); ++k) {
            EXPECT_LT(std::abs(tally->zSum[k] / Copies), 0.2) << k;
        }
        std::printf(
            "%s: %.1f %% within one standard error, mean bias %+.3f / %+.3f / %+.3f sigma\n", name,
            100 * coverage, tally->zSum[0] / Copies, tally->zSum[1] / Copies,
            tally->zSum[2] / Copies);
    }
}

// The total uncertainty where the model is right: the automatic analysis (its count, background,
// kinetics and objective all its own) of the three-peak curve above must keep three first-order
// peaks, and the truth must lie within the total (the standard error widened for correlated
// residuals, the uncertainty of the model added) at the standard error's rate: the totals are
// not inflated where the rivals of the model have no ground. The copies are fitted in parallel.
TEST(Calibration, TotalUncertaintyStaysCalibratedWhereTheModelIsRight) {
    const std::vector<TrueLevel> truth = {{380, 2500, 1.0}, {415, 4000, 1.25}, {455, 1800, 1.45}};
    std::vector<double> temperatures;
    for (int i = 0; i < 400; ++i) {
        temperatures.push_back(320 + 0.5 * i);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(truth, temperatures, 1.0);
    FitSettings settings;
    settings.background.reset();
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;

    constexpr int Copies = 100;
    std::vector<MeasuredCurve> curves(Copies);
    std::mt19937 generator(4711);
    for (MeasuredCurve& curve : curves) {
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
    }
    std::vector<FitResult> fits(Copies);
    // On the fit's own scheduler, each copy's searches nested in it.
    ForEachOnThreads(Copies, [&](std::size_t copy) {
        try {
            fits[copy] = FitCurve(curves[copy], settings);
        } catch (const EAnalysisError& e) {
            ADD_FAILURE() << "copy " << copy << ": " << e.Message();
        }
    });
    int threePeaks = 0;
    Tally e, tm;
    double widened = 0;
    for (const FitResult& fit : fits) {
        if (fit.peaks.size() != truth.size()) {
            continue;
        }
        ++threePeaks;
        EXPECT_EQ(fit.likelihood, Likelihood::Poisson);
        for (std::size_t k = 0; k < truth.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            EXPECT_EQ(p.kinetics, Kinetics::FirstOrder);
            ASSERT_TRUE(p.eSigmaTotal && p.tmSigmaTotal && p.eSigma);
            e.Add(k, (p.e - truth[k].e) / *p.eSigmaTotal);
            tm.Add(k, (p.tm - truth[k].tm) / *p.tmSigmaTotal);
            widened += *p.eSigmaTotal / *p.eSigma;
        }
    }
    EXPECT_GE(threePeaks, 95);
    for (const auto& [name, tally] : {std::pair{"E", &e}, std::pair{"Tm", &tm}}) {
        SCOPED_TRACE(name);
        // 300 draws: 68.3 % with a binomial spread of 2.7 %.
        const double coverage = static_cast<double>(tally->within) / tally->total;
        EXPECT_GT(coverage, 0.60);
        EXPECT_LT(coverage, 0.77);
        std::printf("%s: %.1f %% within one total uncertainty\n", name, 100 * coverage);
    }
    const double ratio = widened / e.total;
    EXPECT_LT(ratio, 1.1);
    std::printf("three peaks in %d of %d copies; total over the standard error of E %.3f\n",
                threePeaks, Copies, ratio);
}

// A glow curve of overlapping peaks of one kinetics, in counts, heated at 1 K/s from well below
// them (no level of a distribution empties at the start: the shallowest that matters,
// E - 4 sigma_E, releases less than 1e-4 of its charge over the first 5 K), at points 0.75 K
// apart, and how many noisy copies to fit.
struct KineticsCalibration {
    const char* name;
    Kinetics kinetics;
    std::vector<TrueLevel> truth;
    int copies;
    double firstTemperature = 250;
    int points = 400;
};

// A failure names the case, not its bytes.
void PrintTo(const KineticsCalibration& c, std::ostream* out) {
    *out << c.name;
}

// The draws of one quantity for each peak: z = (estimate - truth) / its standard error.
struct Draws {
    std::vector<std::vector<double>> z;

    void Add(std::size_t peak, double value) {
        z.resize(std::max(z.size(), peak + 1));
        z[peak].push_back(value);
    }
};

class CalibrationOfKinetics : public ::testing::TestWithParam<KineticsCalibration> {};

TEST_P(CalibrationOfKinetics, PoissonStandardErrorsCoverTheTruthAtTheirRate) {
    const KineticsCalibration& c = GetParam();
    std::vector<double> temperatures;
    for (int i = 0; i < c.points; ++i) {
        temperatures.push_back(c.firstTemperature + 0.75 * i);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(c.truth, temperatures, 1.0);
    FitSettings settings;
    settings.peakCount = static_cast<int>(c.truth.size());
    settings.kinetics = c.kinetics;
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;

    const auto begin = std::chrono::steady_clock::now();
    std::mt19937 generator(2027);
    Draws e, tm, parameter;
    int missed = 0;
    for (int copy = 0; copy < c.copies; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.peaks.size(), c.truth.size());
        // A standard error describes the spread about the best optimum: the fit must reach the
        // one that a solve from the truth finds, else what is judged below is the search. To
        // within 0.05 of -2 ln L (scaled by the dispersion), which no likelihood ratio tells from
        // the optimum: a wide distribution's valley is so flat along its bottom that the final
        // solve ends a few hundredths of -2 ln L short of it in a few copies. Those are printed
        // too, without counting.
        const FitData data = MakeFitData(BinnedPoints(curve), c.kinetics, Background::None,
                                         Likelihood::Poisson, false);
        const ModelLayout layout(settings.peakCount.value(), c.kinetics, Background::None);
        std::vector<PeakParameters> start;
        for (const TrueLevel& level : c.truth) {
            start.push_back(
                {level.tm, level.im / data.scale, level.e, level.parameter, c.kinetics});
        }
        const Solution fromTruth = SolveFrom(data, layout, layout.Pack(start, {}), {}, nullptr,
                                             FinalSolve, Precision::Final);
        const double optimum = NaturalObjective(data, fromTruth.cost);
        const double dispersion = std::max(1.0, fit.statistics.dispersion.value_or(1.0));
        if (fromTruth.usable && fit.statistics.objective > optimum * (1 + 1e-6)) {
            const bool counted = fit.statistics.objective > optimum + 0.05 * dispersion;
            missed += counted;
            std::printf("copy %d: the fit's deviance %.4f, from the truth %.4f%s\n", copy,
                        fit.statistics.objective, optimum, counted ? "" : " (within 0.05)");
            for (const PeakResult& p : fit.peaks) {
                std::printf("  fit:        Tm %.3f K, Im %.1f, E %.4f eV, parameter %.5g\n", p.tm,
                            p.im, p.e, p.parameter.value_or(NAN));
            }
            for (const PeakParameters& p : layout.Peaks(fromTruth.parameters)) {
                std::printf("  from truth: Tm %.3f K, Im %.1f, E %.4f eV, parameter %.5g\n", p.tm,
                            p.im * data.scale, p.e, p.parameter);
            }
        }
        for (std::size_t k = 0; k < c.truth.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            ASSERT_EQ(p.kinetics, c.kinetics);
            ASSERT_TRUE(p.eSigma && p.tmSigma && p.parameter && p.parameterSigma)
                << copy << " " << k;
            e.Add(k, (p.e - c.truth[k].e) / *p.eSigma);
            tm.Add(k, (p.tm - c.truth[k].tm) / *p.tmSigma);
            parameter.Add(k, (*p.parameter - c.truth[k].parameter) / *p.parameterSigma);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s: %d copies in %.1f s\n", c.name, c.copies, seconds);
    EXPECT_EQ(missed, 0) << "copies whose fit missed the optimum";

    for (const auto& [name, draws] :
         {std::pair{"E", &e}, std::pair{"Tm", &tm}, std::pair{"parameter", &parameter}}) {
        SCOPED_TRACE(name);
        int within = 0, total = 0;
        for (const std::vector<double>& peak : draws->z) {
            for (const double z : peak) {
                within += std::abs(z) <= 1;
                ++total;
            }
        }
        // The share within one standard error is binomial about 68.27 %; three of its standard
        // deviations either side. The two peaks of one copy are nearly independent draws: their
        // estimates correlate through the overlap, their coverage far less.
        const double expected = 0.6827;
        const double spread = 3 * std::sqrt(expected * (1 - expected) / total);
        const double coverage = static_cast<double>(within) / total;
        EXPECT_NEAR(coverage, expected, spread);
        // A maximum-likelihood estimate of a nonlinear model is biased by O(1/counts), a share
        // O(1/sqrt(counts)) of its standard error, which at a few thousand counts is the
        // estimator's and no fault: over 800 copies the Gaussian distribution's upper peak gives
        // E and sigma_E low by 0.17 sigma, by 0.13 at four times the counts. The mean of z over
        // the copies has a standard deviation of 1/sqrt(copies); the bound is three of them
        // above a tenth of sigma, 0.31 sigma for 200 copies: that small bias passes, one of half
        // a standard error does not.
        std::printf("  %-9s %.1f %% within one standard error (%.1f to %.1f %%), mean bias", name,
                    100 * coverage, 100 * (expected - spread), 100 * (expected + spread));
        for (std::size_t k = 0; k < draws->z.size(); ++k) {
            double sum = 0;
            for (const double z : draws->z[k]) {
                sum += z;
            }
            const double bias = sum / static_cast<double>(draws->z[k].size());
            EXPECT_LT(std::abs(bias), 0.1 + 3 / std::sqrt(static_cast<double>(c.copies))) << k;
            std::printf(" %+.3f", bias);
        }
        std::printf(" sigma\n");
    }
}

const std::vector<TrueLevel> HighOrder = {{390, 100000, 1.10, General, 2.5},
                                          {435, 75000, 1.30, General, 2.5}};

// clang-format off
const KineticsCalibration KineticsCalibrations[] = {
    {"general", General, {{390, 4000, 1.10, General, 1.4}, {435, 3000, 1.30, General, 1.8}}, 200},
    {"mixed", Mixed, {{390, 4000, 1.10, Mixed, 0.3}, {435, 3000, 1.30, Mixed, 0.7}}, 200},
    // Retrapping weaker than recombination in the one peak, stronger in the other.
    {"otor", Otor, {{390, 4000, 1.10, Otor, 0.2}, {435, 3000, 1.30, Otor, 3}}, 200},
    {"gaussian", Gaussian, {{390, 4000, 1.10, Gaussian, 0.03}, {440, 3000, 1.30, Gaussian, 0.05}},
     200},
    {"exponential", Exponential,
     {{390, 4000, 1.10, Exponential, 0.02}, {440, 3000, 1.30, Exponential, 0.04}}, 200},
    // Peaks of high order at 1e5 counts (the automatic kinetics on them, below).
    {"general_high_order", General, HighOrder, 200},
    // One wide distribution of a low E at 1e5 counts (sigma_E 2.7 kT at Tm), heated from 150 K:
    // its shape lies far along the valley of spreads and energies that keep the peak's width, and
    // solves from spreads of 0.01 and 0.05 eV stopped short of the optimum in 2 of 30 copies.
    {"gaussian_wide", Gaussian, {{390, 100000, 0.80, Gaussian, 0.09}}, 200, 150, 600},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinetics, CalibrationOfKinetics, ::testing::ValuesIn(KineticsCalibrations),
                         [](const auto& info) { return std::string(info.param.name); });

// The automatic kinetics on two peaks of order 2.5 at 1e5 counts. A first-order fit of them is
// far from them (its peaks of low E between theirs), and the choice's general-order trial, taken
// from it, ended a deviance of some 1500 above the optimum in every copy, where the choice kept
// another kinetics, silently. Each copy's choice must now be general order for both peaks at
// the optimum a solve from the truth finds; the standard errors there are those of the fit told
// the kinetics, calibrated above. 20 copies of about 3 s.
TEST(Calibration, TheAutomaticKineticsReachesTheOptimumOfPeaksOfHighOrder) {
    std::vector<double> temperatures;
    for (int i = 0; i < 400; ++i) {
        temperatures.push_back(250 + 0.75 * i);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(HighOrder, temperatures, 1.0);
    FitSettings settings;
    settings.peakCount = 2;
    settings.automaticKinetics = true;
    settings.unit = CurrentUnit::Counts;
    // The optimum of the Poisson likelihood, which these counts reach, is the one looked for.
    settings.likelihood = Likelihood::Poisson;
    settings.heatingRate = 60;
    std::mt19937 generator(2029);
    for (int copy = 0; copy < 20; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.peaks.size(), 2u);
        for (const PeakResult& p : fit.peaks) {
            EXPECT_EQ(p.kinetics, General) << copy << ": " << NameOf(p.kinetics);
        }
        const FitData data =
            MakeFitData(BinnedPoints(curve), General, Background::None, Likelihood::Poisson, false);
        const ModelLayout layout(2, General, Background::None);
        std::vector<PeakParameters> start;
        for (const TrueLevel& level : HighOrder) {
            start.push_back({level.tm, level.im / data.scale, level.e, level.parameter, General});
        }
        const Solution fromTruth = SolveFrom(data, layout, layout.Pack(start, {}), {}, nullptr,
                                             FinalSolve, Precision::Final);
        ASSERT_TRUE(fromTruth.usable);
        EXPECT_LE(fit.statistics.objective, NaturalObjective(data, fromTruth.cost) * (1 + 1e-6))
            << copy;
    }
}

// Two OTOR peaks of weak retrapping (R 0.05) and a thousand counts: the likelihood of either has
// other maxima, strong retrapping and an E three times the truth's among them, which the data
// cannot tell from the true level's. A fit in such a maximum is as good a fit, but its standard
// error describes its own maximum only: before the fits said so, 18 of 200 estimates lay beyond
// 5 sigma of the truth, each reported as a sound peak with its sigma. What the fit reports must
// now hold: the 95 % statements (the interval of E where given, else E +- 1.96 sigma) hold the
// truth at their rate; an E beyond 5 sigma of the truth comes with an interval, unless the data
// reject the truth's own optimum (the fit's -2 ln L below it by more than the 95 % ratio); and a
// fit that the truth's optimum betters by more than that ratio, one whose search missed an
// optimum the data prefer, says that its peaks have other optima. The starts find most maxima,
// not all: fits short of the truth's optimum by less are as good as the data can tell, and are
// counted. 100 copies of a quarter of a second.
TEST(Calibration, AnEnergyTheDataCannotPinDownSaysSoAndItsStatementsHoldTheTruth) {
    const std::vector<TrueLevel> truth = {{394, 1000, 0.84, Otor, 0.05},
                                          {419, 800, 0.94, Otor, 0.05}};
    const double rate = 290.0 / 60;
    std::vector<double> temperatures;
    for (int i = 0; i < 767; ++i) {
        temperatures.push_back(280 + (515.0 - 280) * i / 766);
    }
    const std::vector<double> mean = testing::ExactGlowCurve(truth, temperatures, rate);
    FitSettings settings;
    settings.peakCount = 2;
    settings.kinetics = Otor;
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60 * rate;

    constexpr int Copies = 100;
    constexpr double Threshold = 3.84; // -2 ln L of a 95 % likelihood ratio, one parameter
    std::mt19937 generator(2028);
    int statements = 0, held = 0, far = 0, farHeld = 0, intervals = 0, shortFits = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            curve.values.push_back(std::poisson_distribution<int>(mean[i])(generator));
            curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
        }
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.peaks.size(), truth.size());
        const FitData data =
            MakeFitData(BinnedPoints(curve), Otor, Background::None, Likelihood::Poisson, false);
        const ModelLayout layout(2, Otor, Background::None);
        std::vector<PeakParameters> start;
        for (const TrueLevel& level : truth) {
            start.push_back({level.tm, level.im / data.scale, level.e, level.parameter, Otor});
        }
        const Solution fromTruth = SolveFrom(data, layout, layout.Pack(start, {}), {}, nullptr,
                                             FinalSolve, Precision::Final);
        ASSERT_TRUE(fromTruth.usable);
        const double dispersion = std::max(1.0, fit.statistics.dispersion.value_or(1.0));
        // -2 ln L of the truth's optimum above the fit's: below zero where the fit is short of it.
        const double truthAbove =
            (NaturalObjective(data, fromTruth.cost) - fit.statistics.objective) / dispersion;
        const bool flagged =
            std::any_of(fit.warnings.begin(), fit.warnings.end(),
                        [](const FitWarning& w) { return w.code == WarningCode::Multimodal; });
        if (truthAbove < -1e-6 * fit.statistics.objective) {
            ++shortFits;
            if (truthAbove < -Threshold) {
                EXPECT_TRUE(flagged)
                    << copy << ": the truth's optimum lies " << -truthAbove << " below the fit";
            }
        }
        for (std::size_t k = 0; k < truth.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            ASSERT_TRUE(p.eSigma) << copy << " " << k;
            const double e = truth[k].e;
            const bool inside = p.eInterval ? p.eInterval->low <= e && e <= p.eInterval->high
                                            : std::abs(p.e - e) <= 1.96 * *p.eSigma;
            ++statements;
            held += inside;
            intervals += p.eInterval.has_value();
            if (std::abs(p.e - e) > 5 * *p.eSigma) {
                ++far;
                farHeld += p.eInterval && inside;
                EXPECT_TRUE(p.eInterval || truthAbove > Threshold)
                    << copy << " " << k << ": E " << p.e << " +- " << *p.eSigma
                    << ", the truth's optimum " << truthAbove << " above the fit";
            }
        }
    }
    const double coverage = static_cast<double>(held) / statements;
    EXPECT_GT(coverage, 0.95 - 3 * std::sqrt(0.95 * 0.05 / statements));
    std::printf("%d estimates with an interval of E; %d of %d 95 %% statements hold the truth "
                "(%.1f %%); %d beyond 5 sigma of it, %d of them within their interval; %d fits "
                "short of the optimum from the truth\n",
                intervals, held, statements, 100 * coverage, far, farHeld, shortFits);
}

} // namespace
} // namespace vorn::analysis
