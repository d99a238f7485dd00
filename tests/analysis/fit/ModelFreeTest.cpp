#include "analysis/FitCurve.h"

#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

struct Case {
    const char* name;
    std::vector<PeakParameters> peaks;
    double start;
    double end;
};

// The estimates need no model, so on exact first-order peaks they show their own known biases:
// the initial rise reads a little low (the traps already emptied by 15 % of Im bend ln I), Chen's
// formulas are good to a few per cent, and Bucci-Fieschi is exact for first order (ln tau is
// E/kT - ln nu). Of two peaks each works on its peak's share of the data.
TEST(ModelFree, EstimatesOnFirstOrderPeaks) {
    const Case cases[] = {
        {"one peak", {{380, 0.02, 0.8, 1}}, 250, 460},
        {"high energy", {{480, 1.0, 1.8, 1}}, 380, 540},
        {"two peaks, each the larger part of the signal where it is read",
         {{400, 1.0, 1.0, 1}, {520, 0.6, 1.7, 1}},
         300,
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredCurve curve = ModelCurve(c.peaks, EvenTemperatures(c.start, c.end, 881));
        FitSettings settings;
        settings.peakCount = static_cast<int>(c.peaks.size());
        const FitResult result = FitCurve(curve, settings);
        for (std::size_t k = 0; k < c.peaks.size(); ++k) {
            SCOPED_TRACE(k);
            const double e = c.peaks[k].e;
            const ModelFreeEstimates& m = result.peaks[k].modelFree;
            ASSERT_TRUE(m.initialRiseE && m.peakShapeE && m.bucciFieschiE && m.bucciFieschiTau0);
            EXPECT_LT(*m.initialRiseE, e);
            EXPECT_GT(*m.initialRiseE, 0.93 * e);
            EXPECT_NEAR(*m.peakShapeE / e, 1.0, 0.03);
            EXPECT_NEAR(*m.bucciFieschiE / e, 1.0, 1e-3);
            EXPECT_NEAR(*m.bucciFieschiTau0 * result.peaks[k].nu, 1.0, 0.02);
        }
    }
}

TEST(ModelFree, NoneWhereAMethodDoesNotApply) {
    const std::vector<PeakParameters> peak = {{420, 1.0, 1.1, 1}};
    FitSettings settings;
    settings.peakCount = 1;

    // Counts: no depolarisation current, so no Bucci-Fieschi.
    settings.unit = CurrentUnit::Counts;
    FitResult result = FitCurve(ModelCurve(peak, EvenTemperatures(320, 520, 201)), settings);
    EXPECT_TRUE(result.peaks[0].modelFree.peakShapeE);
    EXPECT_FALSE(result.peaks[0].modelFree.bucciFieschiE);
    EXPECT_FALSE(result.peaks[0].modelFree.bucciFieschiTau0);

    // General order: Chen's first-order coefficients and Bucci-Fieschi's first-order tau do not
    // hold; the initial rise does.
    settings.unit = CurrentUnit::Nanoampere;
    settings.kinetics = Kinetics::GeneralOrder;
    result = FitCurve(
        ModelCurve({{420, 1.0, 1.1, 1.6, Kinetics::GeneralOrder}}, EvenTemperatures(320, 560, 241)),
        settings);
    EXPECT_TRUE(result.peaks[0].modelFree.initialRiseE);
    EXPECT_FALSE(result.peaks[0].modelFree.peakShapeE);
    EXPECT_FALSE(result.peaks[0].modelFree.bucciFieschiE);

    // Where the other peaks make more than a fifth of the signal the methods read, the data say
    // more about the fit of the others than about this peak: the lower peak's high side and the
    // higher peak's rising side lie under the neighbour.
    settings.unit = CurrentUnit::Nanoampere;
    settings.peakCount = 2;
    result = FitCurve(
        ModelCurve({{400, 1.0, 1.0, 1}, {425, 0.6, 1.2, 1}}, EvenTemperatures(300, 520, 221)),
        settings);
    EXPECT_FALSE(result.peaks[0].modelFree.bucciFieschiE);
    EXPECT_FALSE(result.peaks[0].modelFree.peakShapeE);
    EXPECT_TRUE(result.peaks[0].modelFree.initialRiseE);
    EXPECT_FALSE(result.peaks[1].modelFree.initialRiseE);
    EXPECT_FALSE(result.peaks[1].modelFree.bucciFieschiE);

    // A peak cut off by the start of the data has no rising side to read.
    settings.peakCount = 1;
    settings.kinetics = Kinetics::FirstOrder;
    result = FitCurve(ModelCurve(peak, EvenTemperatures(418, 520, 103)), settings);
    EXPECT_FALSE(result.peaks[0].modelFree.initialRiseE);
    EXPECT_FALSE(result.peaks[0].modelFree.peakShapeE);
    EXPECT_FALSE(result.peaks[0].fwhm);
}

} // namespace
} // namespace vorn::analysis
