// The automatic count (--peaks auto, background none or exponential) as a physicist would judge
// it: one level gives one peak, whether it comes from Vorn's own calculation or as whole counts;
// on the seven measured glow curves of tests/analysis/data every peak is one a physicist keeps
// (the test below says what that is), the count one they would pick after looking at the fits.

#include "analysis/FitCurve.h"

#include "analysis/EvaluateFit.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/SettingNames.h"
#include "analysis/fit/MeasuredNoise.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/SavitzkyGolay.h"
#include "tests/analysis/SyntheticCurves.h"
#include "tests/analysis/benchmark/ExactGlowCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

FitSettings Automatic() {
    FitSettings settings;
    settings.background.reset();
    return settings;
}

// The calculation's curve stops short of the exact one by its integration step (0.1 K here), a
// misfit of 1e-5 of the peak that no noise hides: below the curve's resolution, it asks for no
// second peak.
TEST(AutomaticCount, OneLevelOfTheCalculationIsOnePeak) {
    const MeasuredCurve curve = testing::CalculatedCurve({{1e13, 0.8, 1e8}}, {200, 400, 2, 1, 0.1});
    FitSettings settings = Automatic();
    settings.heatingRate = 2;
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.peaks.size(), 1u);
    EXPECT_EQ(result.background.kind, Background::None);
    EXPECT_TRUE(result.warnings.empty());
}

// Rounding to whole counts is noise far below Poisson's: one peak.
TEST(AutomaticCount, OneLevelInWholeCountsIsOnePeak) {
    std::vector<double> temperatures;
    for (int i = 0; i < 300; ++i) {
        temperatures.push_back(330 + 0.5 * i);
    }
    MeasuredCurve curve;
    curve.temperatures = temperatures;
    for (const double y : testing::ExactGlowCurve({{400, 20000, 1.1}}, temperatures, 1.0)) {
        curve.values.push_back(std::round(y));
        curve.lines.push_back(static_cast<std::int64_t>(curve.values.size()));
    }
    FitSettings settings = Automatic();
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = 60;
    const FitResult result = FitCurve(curve, settings);
    EXPECT_EQ(result.peaks.size(), 1u);
    EXPECT_NEAR(result.peaks[0].e, 1.1, 0.001);
}

// Curves made by integrating the rate equations where the automatic analysis went wrong: two
// peaks of general order (b = 2.5, 1e5 counts) came out as seven first-order pieces under
// --peaks auto --kinetics auto; two first-order peaks 10 K apart, which one peak of general order
// describes at twice the noise, came out as one peak without a word. Now the first gives its two
// peaks, of general order, whether the kinetics are automatic or left to the default, and the
// second says the fit stays above the noise.
TEST(AutomaticCount, TheCornersWhereItWentWrong) {
    using testing::TrueLevel;
    std::vector<TrueLevel> secondOrderish = {{390, 1e5, 1.1}, {440, 6e4, 1.3}};
    for (TrueLevel& level : secondOrderish) {
        level.kinetics = Kinetics::GeneralOrder;
        level.parameter = 2.5;
    }
    struct Corner {
        const char* name;
        std::vector<TrueLevel> truth;
        bool automaticKinetics;
        std::size_t peaks;
        bool aboveNoise;
    };
    const Corner corners[] = {
        {"two peaks of order 2.5, kinetics automatic", secondOrderish, true, 2, false},
        {"two peaks of order 2.5, kinetics left to the default", secondOrderish, false, 2, false},
        {"two first-order peaks 10 K apart", {{400, 5000, 1.2}, {410, 4000, 1.3}}, false, 1, true},
    };
    std::vector<double> temperatures;
    for (int i = 0; i < 400; ++i) {
        temperatures.push_back(320 + 0.5 * i);
    }
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        std::mt19937 generator(5);
        MeasuredCurve curve;
        curve.temperatures = temperatures;
        for (const double mean : testing::ExactGlowCurve(c.truth, temperatures, 1.0)) {
            curve.values.push_back(std::poisson_distribution<int>(mean)(generator));
            curve.lines.push_back(static_cast<std::int64_t>(curve.values.size()));
        }
        FitSettings settings = Automatic();
        settings.unit = CurrentUnit::Counts;
        settings.heatingRate = 60;
        settings.automaticKinetics = c.automaticKinetics;
        settings.kineticsGiven = c.automaticKinetics;
        const FitResult result = FitCurve(curve, settings);
        ASSERT_EQ(result.peaks.size(), c.peaks);
        if (c.peaks == c.truth.size()) {
            for (std::size_t k = 0; k < c.peaks; ++k) {
                EXPECT_EQ(result.peaks[k].kinetics, Kinetics::GeneralOrder);
                EXPECT_NEAR(*result.peaks[k].parameter, 2.5, 3 * *result.peaks[k].parameterSigma);
                EXPECT_NEAR(result.peaks[k].e, c.truth[k].e, 3 * *result.peaks[k].eSigmaTotal);
            }
        }
        const bool said =
            std::any_of(result.warnings.begin(), result.warnings.end(),
                        [](const FitWarning& w) { return w.code == WarningCode::AboveNoise; });
        EXPECT_EQ(said, c.aboveNoise);
    }
}

struct Case {
    const char* file;
    int fewest;
    int most;
    const char* why;
};

// The counts a physicist accepts after looking at the fits on a logarithmic scale, where the weak
// features show, and why each peak is there. The kinetics are left to the default (first order,
// and general order searched beside it for these glow curves).
const Case Cases[] = {
    {"al2o3c.csv", 2, 4,
     "Al2O3:C's main peak is known not to be one first-order peak: in general order it takes one "
     "or two components (466 and 490 K), and the small peak near 610 K one more"},
    {"lbo.csv", 2, 4,
     "the main peak (465 K), the small second one near 522 K and the weak one near 648 K"},
    {"mgo.csv", 4, 6,
     "two broad peaks (365 and 552 K), the second with a shoulder near 583 K, and the bend of the "
     "rise above 700 K that the black-body background does not follow"},
    {"beo.csv", 3, 6,
     "two peaks, 463 K and 576 K, at half a million and fifty thousand counts, where the main "
     "peak's low side shows two shoulders (438, 448 K) and its high side a weak one near 492 K"},
    {"quartz-1gy.csv", 3, 5,
     "the 110 degree C peak near 354 K, the one near 469 K, the broad band between them near "
     "400 K and the tail of a lower peak at the first points"},
    {"beo-2.csv", 3, 5,
     "two well separated peaks (461, 581 K); the first has a shoulder near 441 K, and weak "
     "components fill the valley between them"},
    {"salt.csv", 3, 6,
     "three peaks on a linear scale (356, 549, 672 K); on a logarithmic one also the tail of a "
     "lower peak at the first points and weak bumps on the main peak's high side"},
};

// What a physicist keeps of an automatic fit, on every measured curve:
//  - the count within the range above;
//  - no peak the data do not determine, and none unphysical: every peak's first-order frequency
//    within that of real traps (1e5-1e22 Hz), no OTOR R beyond 10;
//  - no peak standing in for the baseline: none wider than a third of the data's span, every
//    one's height above three times the curve's noise at its maximum;
//  - the curve's maximum not missed beyond what its noise allows, and no structure left in the
//    residual smoothed over about 10 K;
//  - where the data chose the Poisson likelihood, a figure of merit as good as least squares',
//    the peers' objective, gives at the same count, background and kinetics (within 2 %): the
//    objective the data chose does not cost the fit. (Least squares chosen is the peers' own; a
//    fit of a given count is not held to real frequencies, so it may beat the automatic fit where
//    a peak is held at their limit.)
TEST(AutomaticCount, AMeasuredCurvesEveryPeakIsOneAPhysicistKeeps) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        const MeasuredCurve curve =
            ReadMeasuredCurveFile(std::string(VORN_ANALYSIS_TEST_DATA) + "/" + c.file);
        FitSettings settings = Automatic();
        settings.heatingRate = 60;
        settings.unit = CurrentUnit::Counts;
        const FitResult result = FitCurve(curve, settings);
        const int count = static_cast<int>(result.peaks.size());
        EXPECT_GE(count, c.fewest);
        EXPECT_LE(count, c.most);
        ASSERT_TRUE(result.statistics.fomPercent);
        EXPECT_LT(*result.statistics.fomPercent, 5);
        for (const FitWarning& w : result.warnings) {
            EXPECT_FALSE(w.peak && (Disqualifies(w.code) || Unphysical(w.code))) << w.message;
            EXPECT_NE(w.code, WarningCode::MissesMaximum) << w.message;
        }
        const double span = curve.temperatures.back() - curve.temperatures.front();
        const MeasuredNoise noise = MeasureNoise(curve.values);
        const FitComponents fit = EvaluateFit(result, curve.temperatures);
        std::vector<double> atPeaks;
        for (const PeakResult& p : result.peaks) {
            atPeaks.push_back(p.tm);
        }
        const FitComponents top = EvaluateFit(result, atPeaks);
        for (std::size_t k = 0; k < result.peaks.size(); ++k) {
            const PeakResult& p = result.peaks[k];
            EXPECT_GE(p.effectiveFrequency, LowestTrapFrequency * (1 - 1e-3)) << k + 1;
            EXPECT_LE(p.effectiveFrequency, HighestTrapFrequency) << k + 1;
            if (p.fwhm) {
                EXPECT_LT(*p.fwhm, span / 3) << k + 1;
            }
            EXPECT_GT(p.im, 3 * std::sqrt(*noise.VarianceAt(top.total[k]))) << k + 1;
        }

        // The residual smoothed over about 10 K: no peak left unfitted.
        std::vector<double> residual(curve.values.size());
        for (std::size_t i = 0; i < residual.size(); ++i) {
            residual[i] = curve.values[i] - fit.total[i];
        }
        const double spacing = span / static_cast<double>(curve.temperatures.size() - 1);
        const std::vector<double> smoothed =
            SavitzkyGolay(residual, static_cast<int>(5 / spacing), spacing).values;
        double largest = 0;
        for (const double r : smoothed) {
            largest = std::max(largest, std::abs(r));
        }
        const double height = *std::max_element(curve.values.begin(), curve.values.end());
        EXPECT_LT(largest / height, 0.05);

        // The peers' objective at the same model.
        FitSettings leastSquares = settings;
        leastSquares.likelihood = Likelihood::LeastSquares;
        leastSquares.peakCount = count;
        leastSquares.background = result.background.kind;
        leastSquares.kineticsGiven = true;
        for (const PeakResult& p : result.peaks) {
            leastSquares.peakKinetics.push_back(p.kinetics);
        }
        const FitResult peer = FitCurve(curve, leastSquares);
        ASSERT_TRUE(peer.statistics.fomPercent);
        if (result.likelihood == Likelihood::Poisson) {
            EXPECT_LE(*result.statistics.fomPercent, 1.02 * *peer.statistics.fomPercent);
        }

        std::printf("%s: %d peaks, background %s, objective %s (%s), FOM %.3f %% (least squares "
                    "at the same model %.3f %%), largest smoothed residual %.4f\n",
                    c.file, count, NameOf(result.background.kind),
                    result.likelihood == Likelihood::Poisson ? "Poisson" : "least squares",
                    NameOf(result.objectiveChoice.reason), *result.statistics.fomPercent,
                    *peer.statistics.fomPercent, largest / height);
        for (const PeakResult& p : result.peaks) {
            std::printf("  %-8s Tm %7.2f K  E %.3f eV  s %.3g Hz  FWHM %s K  Im %.4g\n",
                        NameOf(p.kinetics), p.tm, p.e, p.effectiveFrequency,
                        p.fwhm ? std::to_string(*p.fwhm).c_str() : "-", p.im);
        }
    }
}

} // namespace
} // namespace vorn::analysis
