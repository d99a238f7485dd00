// Where a peak's E is not what its standard error says: a second optimum of about the same
// likelihood (an OTOR peak of few counts, met by strong retrapping and three times the E as well
// as by the true level) and a profile likelihood of E far flatter than its curvature (two
// Gaussian distributions of E whose spreads trade against E). Poisson copies of the models'
// own curves with fixed noise copies, each fitted as a user would.

#include "analysis/FitCurve.h"
#include "analysis/Reports.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PrepareFit.h"
#include "tests/analysis/SyntheticCurves.h"

#include "tests/analysis/KineticsShortNames.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace vorn::analysis {
namespace {

using namespace testing;

MeasuredCurve PoissonCopy(const MeasuredCurve& mean, unsigned noiseCopy) {
    std::mt19937 generator(noiseCopy);
    MeasuredCurve curve = mean;
    for (double& y : curve.values) {
        y = std::poisson_distribution<int>(y)(generator);
    }
    return curve;
}

FitSettings CountsOf(Kinetics kinetics, int peaks, double heatingRate) {
    FitSettings settings;
    settings.peakCount = peaks;
    settings.kinetics = kinetics;
    settings.unit = CurrentUnit::Counts;
    settings.heatingRate = heatingRate;
    return settings;
}

std::vector<WarningCode> CodesOfPeak(const FitResult& fit, int peak) {
    std::vector<WarningCode> codes;
    for (const FitWarning& w : fit.warnings) {
        if (w.peak == peak) {
            codes.push_back(w.code);
        }
    }
    return codes;
}

bool Has(const std::vector<WarningCode>& codes, WarningCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Two OTOR peaks of R 0.05, a thousand counts at the taller, heated at 4.8 K/s: the second one's
// likelihood has a second maximum near E 2.9 eV and R of tens to hundreds.
const std::vector<PeakParameters> WeakRetrapping = {{394, 1000, 0.84, 0.05, Otor},
                                                    {419, 800, 0.94, 0.05, Otor}};
const double WeakRetrappingRate = 290; // K/min

MeasuredCurve WeakRetrappingCurve() {
    return ModelCurve(WeakRetrapping, EvenTemperatures(280, 515, 767));
}

TEST(EnergyIntervals, AnotherOptimumAsGoodIsNamedAndItsEnergyIncluded) {
    struct Case {
        const char* name;
        unsigned noiseCopy;
        bool inTheOtherOptimum; // the fit of peak 2 lies at E near 2.9 eV, far from the truth
    };
    const Case cases[] = {{"the fit at the true level", 2, false},
                          {"the fit in the other optimum", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitResult fit = FitCurve(PoissonCopy(WeakRetrappingCurve(), c.noiseCopy),
                                       CountsOf(Otor, 2, WeakRetrappingRate));
        ASSERT_EQ(fit.peaks.size(), 2u);
        const PeakResult& p = fit.peaks[1];
        ASSERT_TRUE(p.eSigma);
        EXPECT_EQ(p.e > 2, c.inTheOtherOptimum) << p.e;
        EXPECT_TRUE(Has(CodesOfPeak(fit, 2), WarningCode::Multimodal));
        // The data cannot tell the optima apart: the peak stays sound.
        EXPECT_FALSE(p.degenerate);
        ASSERT_TRUE(p.eInterval);
        // Both optima lie within, the true E too, however far it is from the fit in sigma.
        EXPECT_LT(p.eInterval->low, 0.94);
        EXPECT_GT(p.eInterval->high, 2.7);
        EXPECT_LE(p.eInterval->low, p.e - 1.96 * *p.eSigma);
        EXPECT_GE(p.eInterval->high, p.e + 1.96 * *p.eSigma);
        const auto json = nlohmann::json::parse(JsonReport(fit));
        EXPECT_EQ(json["peaks"][1]["e_interval_eV"],
                  nlohmann::json::array({p.eInterval->low, p.eInterval->high}));
        const auto warning =
            std::find_if(fit.warnings.begin(), fit.warnings.end(),
                         [](const FitWarning& w) { return w.code == WarningCode::Multimodal; });
        ASSERT_NE(warning, fit.warnings.end());
        EXPECT_NE(warning->message.find("R "), std::string::npos) << warning->message;
    }
}

TEST(EnergyIntervals, APeakOfOneOptimumKeepsItsStandardError) {
    // A copy of the same design whose starts all end in the true level's optimum.
    const FitResult fit =
        FitCurve(PoissonCopy(WeakRetrappingCurve(), 5), CountsOf(Otor, 2, WeakRetrappingRate));
    ASSERT_EQ(fit.peaks.size(), 2u);
    for (const PeakResult& p : fit.peaks) {
        EXPECT_FALSE(p.eInterval) << p.eInterval->low << " " << p.eInterval->high;
    }
    for (const FitWarning& w : fit.warnings) {
        EXPECT_NE(w.code, WarningCode::Multimodal) << w.message;
        EXPECT_NE(w.code, WarningCode::LikelihoodNotNormal) << w.message;
    }
    const auto json = nlohmann::json::parse(JsonReport(fit));
    EXPECT_TRUE(json["peaks"][1]["e_interval_eV"].is_null());
}

TEST(EnergyIntervals, AFlatProfileGivesTheEnergiesWhereItRisesByTheThreshold) {
    // Two Gaussian distributions of spread 0.08 eV at a few thousand counts: a wider spread of a
    // higher E meets the second peak about as well, and this copy's fit puts it at 0.63 eV,
    // ten standard errors below the truth.
    const std::vector<PeakParameters> truth = {{390, 4000, 1.1, 0.08, Gaussian},
                                               {440, 3000, 1.3, 0.08, Gaussian}};
    const MeasuredCurve curve =
        PoissonCopy(ModelCurve(truth, EvenTemperatures(250, 549.25, 400)), 3);
    const FitResult fit = FitCurve(curve, CountsOf(Gaussian, 2, 60));
    ASSERT_EQ(fit.peaks.size(), 2u);
    const PeakResult& p = fit.peaks[1];
    ASSERT_TRUE(p.eSigma);
    ASSERT_GT(std::abs(p.e - 1.3), 5 * *p.eSigma);
    EXPECT_TRUE(Has(CodesOfPeak(fit, 2), WarningCode::LikelihoodNotNormal));
    EXPECT_FALSE(p.degenerate);
    ASSERT_TRUE(p.eInterval);
    EXPECT_LT(p.eInterval->low, p.e);
    EXPECT_GT(p.eInterval->high, 1.3);

    // The profile solved anew on every point, walked out in small steps (each solve from the one
    // before, E held, the rest free). The interval holds all of the E whose -2 ln L lies within
    // 3.84 of the optimum; at its flat side's end (beyond E + 1.96 sigma), -2 ln L lies 3.84
    // above the optimum, to the accuracy of a profile found on the search's averages; the other
    // side, steeper than the curvature says, keeps E - 1.96 sigma.
    const FitData data =
        MakeFitData(BinnedPoints(curve), Gaussian, Background::None, Likelihood::Poisson, false);
    const ModelLayout layout(2, Gaussian, Background::None);
    std::vector<PeakParameters> fitted;
    for (const PeakResult& q : fit.peaks) {
        fitted.push_back({q.tm, q.im / data.scale, q.e, *q.parameter, Gaussian});
    }
    const std::vector<double> optimum = layout.Pack(fitted, {});
    const double dispersion = std::max(1.0, fit.statistics.dispersion.value_or(1.0));
    const int e = layout.IndexOf(1, PeakQuantity::E);
    for (const double end : {p.eInterval->low, p.eInterval->high}) {
        SCOPED_TRACE(end);
        constexpr int Steps = 40;
        Solution held{optimum, 0, true};
        for (int step = 1; step <= Steps && held.usable; ++step) {
            const double at = p.e + (end - p.e) * step / Steps;
            std::vector<double> start = held.parameters;
            start[static_cast<std::size_t>(e)] = at;
            held = SolveFrom(data, layout, start, {{e, at}}, nullptr);
        }
        ASSERT_TRUE(held.usable);
        const double rise =
            (NaturalObjective(data, held.cost) - fit.statistics.objective) / dispersion;
        EXPECT_GT(rise, 0.7 * 3.84);
        if (std::abs(end - p.e) > 1.01 * 1.96 * *p.eSigma) {
            EXPECT_LT(rise, 1.4 * 3.84);
        } else {
            EXPECT_NEAR(std::abs(end - p.e), 1.96 * *p.eSigma, 1e-9);
        }
    }
}

} // namespace
} // namespace vorn::analysis
