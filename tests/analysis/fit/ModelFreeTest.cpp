#include "analysis/FitCurve.h"
#include "analysis/fit/InitialRise.h"
#include "analysis/model/PeakModel.h"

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
// the initial rise reads a little low, within its standard error (the traps emptied below the
// top of its points bend ln I), Chen's formulas are good to a few per cent, and Bucci-Fieschi is
// exact for first order (ln tau is E/kT - ln nu). Of two peaks each works on its peak's share of
// the data.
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
            ASSERT_TRUE(m.initialRiseESigma);
            EXPECT_LT(*m.initialRiseE, e);
            EXPECT_LT(e - *m.initialRiseE, *m.initialRiseESigma);
            EXPECT_GT(*m.initialRiseE, 0.995 * e);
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

// The initial rise on a first-order peak given as the fit would isolate it: the exact peak, the
// noise the fit saw and the peak's share of the fit, which a neighbour below it takes from
// `neighbourBelow` K down.
struct RiseCase {
    const char* name;
    double noise;          // of Im
    double neighbourBelow; // K; 0: no neighbour
    bool estimated;
};

TEST(ModelFree, InitialRiseReadsWhereThePeakStandsAboveTheNoiseAndTheOthers) {
    const PeakParameters truth{400, 1.0, 1.0, 1};
    const std::vector<double> temperatures = EvenTemperatures(280, 460, 721);
    const PeakModel model(truth, temperatures.front());
    const RiseCase cases[] = {
        {"the curve's resolution", 1e-4, 0, true},
        {"0.5 % noise", 5e-3, 0, true},
        // Three standard deviations are above 15 % of Im: no point of the rising side is.
        {"noise of a twentieth of the peak", 0.05, 0, false},
        // The neighbour takes the lowest points, up to about 0.2 % of Im: the line stops above.
        {"a neighbour under the foot of the rise", 1e-4, 320, true},
        // The neighbour takes every point below 10 % of Im, where the trap's emptying already
        // bends ln I more than a line of so few points can hide.
        {"a neighbour under the rise", 1e-4, 360, false},
    };
    for (const RiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedPeak peak;
        peak.temperatures = temperatures;
        peak.tm = truth.tm;
        peak.im = truth.im;
        peak.model = &model;
        peak.area = truth.im * model.AreaOverHeight();
        for (const double t : temperatures) {
            const double y = model.Evaluate(t, nullptr);
            peak.values.push_back(y);
            peak.own.push_back(y);
            peak.share.push_back(c.neighbourBelow > 0 && t < c.neighbourBelow ? 0.5 : 1.0);
            peak.noise.push_back(c.noise * truth.im);
        }
        const auto rise = InitialRise(peak);
        ASSERT_EQ(rise.has_value(), c.estimated);
        if (!rise) {
            continue;
        }
        // Noise-free values: only the emptying's tilt and the correction of ln y for a noise
        // they do not have pull E down, by less than its standard error.
        EXPECT_LT(rise->e, truth.e);
        EXPECT_LT(truth.e - rise->e, rise->eSigma);
        EXPECT_GT(rise->eSigma, 0);
    }
}

} // namespace
} // namespace vorn::analysis
