// Which fitted peaks a physicist would not report: each kind of degenerate peak on a result built
// by hand, so that the case is exactly the one named, and the warnings that leave a peak standing.

#include "analysis/fit/PeakWarnings.h"

#include "analysis/KineticParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace vorn::analysis {
namespace {

// Two well-separated first-order peaks on 300-600 K, every value determined: nothing to say.
// FWHM and mu_g are those of first-order peaks of these E and Tm.
FitResult TwoSoundPeaks() {
    FitResult result;
    result.startTemperature = 300;
    result.endTemperature = 600;
    result.fitFrom = 300;
    result.fitTo = 600;
    result.heatingRate = 60;
    result.unit = CurrentUnit::Nanoampere;
    result.likelihood = Likelihood::LeastSquares;
    PeakResult first;
    first.tm = 400, first.tmSigma = 0.2, first.im = 100, first.imSigma = 0.5;
    first.e = 1.0, first.eSigma = 0.01, first.nu = 3e10, first.nuSigma = 1e9;
    first.effectiveFrequency = first.nu;
    first.fwhm = 34.6, first.symmetryFactor = 0.42;
    PeakResult second;
    second.tm = 500, second.tmSigma = 0.3, second.im = 60, second.imSigma = 0.5;
    second.e = 1.3, second.eSigma = 0.02, second.nu = 1e12, second.nuSigma = 1e10;
    second.effectiveFrequency = second.nu;
    second.fwhm = 41.6, second.symmetryFactor = 0.42;
    result.peaks = {first, second};
    return result;
}

std::vector<double> Temperatures() {
    std::vector<double> t;
    for (int i = 0; i <= 300; ++i) {
        t.push_back(300 + i);
    }
    return t;
}

const FitNoise LeastSquaresNoise{nullptr, Likelihood::LeastSquares, 1.0, 1.0};

struct Case {
    const char* name;
    std::function<void(FitResult&)> change;
    // The warning expected and the peak it names (0: the whole fit); none for a sound result.
    std::optional<WarningCode> code;
    int peak;
    // Which peaks end degenerate.
    std::vector<bool> degenerate;
};

TEST(AssessPeaks, EachKindOfDegeneratePeakIsMarkedAndSaid) {
    const Case cases[] = {
        {"sound", [](FitResult&) {}, std::nullopt, 0, {false, false}},
        {"height within the noise",
         [](FitResult& r) { r.peaks[1].im = 0.8; },
         WarningCode::EmptyPeak,
         2,
         {false, true}},
        // Above the noise, but its share against a neighbour is not fixed: not empty.
        {"height not twice its standard error",
         [](FitResult& r) { r.peaks[1].imSigma = 40; },
         WarningCode::Unresolved,
         2,
         {false, true}},
        {"E at its upper bound",
         [](FitResult& r) { r.peaks[0].e = MaxActivationEnergy; },
         WarningCode::AtBound,
         1,
         {true, false}},
        {"E at its lower bound",
         [](FitResult& r) { r.peaks[0].e = MinActivationEnergy; },
         WarningCode::AtBound,
         1,
         {true, false}},
        {"b at its upper bound",
         [](FitResult& r) {
             for (PeakResult& p : r.peaks) {
                 p.kinetics = Kinetics::GeneralOrder;
                 p.parameter = 1.5, p.parameterSigma = 0.1;
             }
             r.peaks[0].parameter = KineticParameterOf(Kinetics::GeneralOrder)->highest;
         },
         WarningCode::AtBound,
         1,
         {true, false}},
        {"Tm at the last point",
         [](FitResult& r) { r.peaks[1].tm = 600; },
         WarningCode::OutsideData,
         2,
         {false, true}},
        {"Tm far beyond the data, as a joint fit's shared E and nu may put it",
         [](FitResult& r) { r.peaks[1].tm = 8.1e7; },
         WarningCode::OutsideData,
         2,
         {false, true}},
        {"sigma(Tm) over half the FWHM",
         [](FitResult& r) { r.peaks[0].tmSigma = 20; },
         WarningCode::Unresolved,
         1,
         {true, false}},
        {"sigma(E) over half of E",
         [](FitResult& r) { r.peaks[1].eSigma = 0.7; },
         WarningCode::Unresolved,
         2,
         {false, true}},
        {"two peaks on top of each other",
         [](FitResult& r) {
             r.peaks[1] = r.peaks[0];
             r.peaks[1].tm += 2;
         },
         WarningCode::Coincident,
         2,
         {true, true}},
        {"no standard error of E",
         [](FitResult& r) { r.peaks[0].eSigma.reset(); },
         WarningCode::NoStandardErrors,
         1,
         {true, false}},
        // Said, but the peak stands.
        {"the half height beyond the data",
         [](FitResult& r) { r.peaks[1].tm = 590; },
         WarningCode::PartlyOutside,
         2,
         {false, false}},
        // A fit range's ends bound what the fit measured, though the model starts at T0 = 300 K.
        {"Tm at the first point of a fit range",
         [](FitResult& r) { r.fitFrom = 400; },
         WarningCode::OutsideData,
         1,
         {true, false}},
        {"the lower half height below a fit range",
         [](FitResult& r) { r.fitFrom = 385; },
         WarningCode::PartlyOutside,
         1,
         {false, false}},
        // Unphysical, though determined: the automatic choice passes over such fits.
        {"a first-order frequency no trap has",
         [](FitResult& r) { r.peaks[1].effectiveFrequency = 1e3; },
         WarningCode::ImplausibleFrequency,
         2,
         {false, false}},
        {"a glow peak's frequency above any trap's",
         [](FitResult& r) {
             r.unit = CurrentUnit::Counts;
             r.peaks[0].effectiveFrequency = 1e23;
         },
         WarningCode::ImplausibleFrequency,
         1,
         {false, false}},
        {"an OTOR retrapping ratio far beyond 10",
         [](FitResult& r) {
             r.peaks[0].kinetics = Kinetics::OneTrapOneCentre;
             r.peaks[0].parameter = 9983, r.peaks[0].parameterSigma = 10;
         },
         WarningCode::ImplausibleParameter,
         1,
         {false, false}},
        {"alpha at its upper end",
         [](FitResult& r) {
             r.peaks[1].kinetics = Kinetics::MixedOrder;
             r.peaks[1].parameter = KineticParameterOf(Kinetics::MixedOrder)->highest;
             r.peaks[1].parameterSigma = 0.01;
         },
         WarningCode::ImplausibleParameter,
         2,
         {false, false}},
        // The first peak shares the curve with the unmeasured part of the second.
        {"a neighbour cut at the data's end",
         [](FitResult& r) {
             r.peaks[0].tm = 560;
             r.peaks[1].tm = 590;
         },
         WarningCode::NeighbourCut,
         1,
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitResult result = TwoSoundPeaks();
        c.change(result);
        const std::vector<FitWarning> warnings =
            AssessPeaks(result, Temperatures(), LeastSquaresNoise);
        if (!c.code) {
            EXPECT_TRUE(warnings.empty()) << warnings.front().message;
        } else {
            const auto found = std::find_if(warnings.begin(), warnings.end(), [&](const auto& w) {
                return w.code == *c.code && w.peak == c.peak;
            });
            ASSERT_NE(found, warnings.end());
            EXPECT_NE(found->message.find("ピーク " + std::to_string(c.peak)), std::string::npos)
                << found->message;
        }
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(result.peaks[k].degenerate, c.degenerate[k]) << "peak " << k + 1;
        }
    }
}

// A Tm beyond the data is said to lie outside it, with the data's range, not at its end.
TEST(AssessPeaks, ATmBeyondTheDataIsNotAtItsEnd) {
    FitResult result = TwoSoundPeaks();
    result.peaks[1].tm = 8.1e7;
    const std::vector<FitWarning> warnings = AssessPeaks(result, Temperatures(), LeastSquaresNoise);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front().message,
              "ピーク 2: 極大 8.1e+07 K がデータの温度範囲 300–600 K の外にあります: "
              "極大は測られていません");
}

// What the user holds is the user's: a held E at a bound, a held parameter without a standard
// error and b at its lower bound (first order, a kinetics like any other) are no warnings.
TEST(AssessPeaks, HeldValuesAndFirstOrderAreNoFault) {
    FitResult result = TwoSoundPeaks();
    for (PeakResult& p : result.peaks) {
        p.kinetics = Kinetics::GeneralOrder;
        p.parameter = 1.5, p.parameterSigma = 0.05;
    }
    result.peaks[0].e = MaxActivationEnergy;
    result.peaks[0].eSigma.reset();
    result.peaks[0].held = {PeakQuantity::E};
    result.peaks[1].parameter = KineticParameterOf(Kinetics::GeneralOrder)->lowest;
    const std::vector<FitWarning> warnings = AssessPeaks(result, Temperatures(), LeastSquaresNoise);
    EXPECT_TRUE(warnings.empty()) << warnings.front().message;
}

// Counts: the noise of a peak's height is that of a count, sqrt(phi mu); a background below
// zero, which counts cannot have, is the whole fit's warning.
TEST(AssessPeaks, CountsTakeTheirNoiseFromTheModel) {
    FitResult result = TwoSoundPeaks();
    result.unit = CurrentUnit::Counts;
    result.likelihood = Likelihood::Poisson;
    result.peaks[1].im = 30, result.peaks[1].imSigma = 5;
    // With a dispersion of 40, sqrt(40 * 30) = 35 counts: a height of 30 is within the noise
    // of a point at its maximum, one of 100 (noise 63) is not.
    std::vector<FitWarning> warnings =
        AssessPeaks(result, Temperatures(), {nullptr, Likelihood::Poisson, 0, 40});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].code, WarningCode::EmptyPeak);
    EXPECT_EQ(warnings[0].peak, 2);

    result = TwoSoundPeaks();
    result.unit = CurrentUnit::Counts;
    result.likelihood = Likelihood::Poisson;
    result.background.kind = Background::Constant;
    result.background.coefficients = {-5};
    result.background.modelParameters = {-5};
    warnings = AssessPeaks(result, Temperatures(), {nullptr, Likelihood::Poisson, 0, 1});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].code, WarningCode::NegativeBackground);
    EXPECT_FALSE(warnings[0].peak.has_value());
    EXPECT_TRUE(Disqualifies(warnings[0].code));
}

// The noise a height is judged by is the curve's own, measured without a model: a misfit of the
// fit (a residual sigma of 40 here) does not make a peak of 30 empty where the curve scatters by
// 5, and one of 3 is empty whatever the fit.
TEST(AssessPeaks, AHeightIsJudgedByTheMeasuredNoise) {
    MeasuredNoise measured;
    measured.levels = {{10, 25, 100}, {1000, 25, 100}};
    measured.meanVariance = 25;
    const FitNoise noise{&measured, Likelihood::LeastSquares, 40, 1};
    for (const auto& [height, empty] : {std::pair{30.0, false}, std::pair{3.0, true}}) {
        FitResult result = TwoSoundPeaks();
        result.peaks[1].im = height;
        result.peaks[1].imSigma = 0.5;
        const std::vector<FitWarning> warnings = AssessPeaks(result, Temperatures(), noise);
        const bool said = std::any_of(warnings.begin(), warnings.end(), [](const FitWarning& w) {
            return w.code == WarningCode::EmptyPeak;
        });
        EXPECT_EQ(said, empty) << height;
        EXPECT_EQ(result.peaks[1].degenerate, empty) << height;
    }
}

} // namespace
} // namespace vorn::analysis
