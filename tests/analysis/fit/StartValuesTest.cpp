// What the curve's shape tells before any fit: the peaks and a shoulder of synthetic curves found
// near their Tm, the curve's noise against the noise put in, the energy of a first-order peak's
// curvature against its closed form, and the start at a temperature the user gives.

#include "analysis/fit/StartValues.h"

#include "analysis/fit/PrepareFit.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

// Half the FWHM of a first-order peak, about 1.26 k Tm^2 / E.
double HalfWidth(const PeakParameters& peak) {
    return 1.26 * peak.tm * peak.tm / (KelvinPerElectronvolt * peak.e);
}

// Two peaks apart and a third on the high flank of the second, a shoulder with no maximum of
// its own, over 300 to 600 K in half kelvins.
const std::vector<PeakParameters> ShoulderedCurve = {
    {380, 1000, 1.0, 1, Kinetics::FirstOrder},
    {470, 600, 1.3, 1, Kinetics::FirstOrder},
    {502, 250, 1.6, 1, Kinetics::FirstOrder},
};

struct ShapeCase {
    const char* name;
    Background background;
    Likelihood likelihood;
    double noise; // Gaussian, in the curve's unit; Poisson counts where the likelihood is
};

const ShapeCase ShapeCases[] = {
    {"no background, little noise", Background::None, Likelihood::LeastSquares, 1},
    {"no background, noise", Background::None, Likelihood::LeastSquares, 5},
    {"a line under the peaks", Background::Linear, Likelihood::LeastSquares, 2},
    {"a thermal rise", Background::Exponential, Likelihood::LeastSquares, 2},
    {"counts", Background::None, Likelihood::Poisson, 0},
};

// The background under the peaks, in the curve's unit.
double BackgroundAt(Background background, double t) {
    switch (background) {
    case Background::Linear:
        return 40 + 0.1 * (t - 300);
    case Background::Exponential:
        return 10 + 300 * std::exp((t - 600) / 25);
    default:
        return 0;
    }
}

FitData DataFor(const ShapeCase& c, std::mt19937& generator) {
    MeasuredCurve curve = ModelCurve(ShoulderedCurve, EvenTemperatures(300, 600, 601));
    for (std::size_t i = 0; i < curve.values.size(); ++i) {
        curve.values[i] += BackgroundAt(c.background, curve.temperatures[i]);
    }
    if (c.likelihood == Likelihood::Poisson) {
        for (double& v : curve.values) {
            v = static_cast<double>(std::poisson_distribution<long>(v)(generator));
        }
    } else {
        testing::AddNoise(curve, c.noise, generator);
    }
    return MakeFitData(BinnedPoints(curve), Kinetics::FirstOrder, c.background, c.likelihood,
                       false);
}

// The noiseless curve in the scaled unit at T, the truth a candidate's height is judged by.
double ScaledCurveAt(const FitData& data, double t) {
    const MeasuredCurve exact = ModelCurve(ShoulderedCurve, {300, t});
    return (exact.values.back() + BackgroundAt(data.background, t)) / data.scale;
}

// Every peak, the shoulder included, has a candidate within half a half width of its Tm (a
// shoulder's dip of the second derivative lies a little out on the flank), about as high as the
// curve there and of an energy a fit can start from; the strongest candidate is the highest
// peak's. Marks of the fourth derivative's side lobes in a peak's tails may come too: the search
// judges them, the shape analysis only proposes.
TEST(AnalyseShape, FindsThePeaksAndTheShoulderNearTheirTm) {
    std::mt19937 generator(31);
    for (const ShapeCase& c : ShapeCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c, generator);
        const CurveShape shape = AnalyseShape(data);
        ASSERT_FALSE(shape.candidates.empty());
        for (const PeakParameters& truth : ShoulderedCurve) {
            SCOPED_TRACE(truth.tm);
            const auto nearest =
                std::min_element(shape.candidates.begin(), shape.candidates.end(),
                                 [&](const PeakParameters& a, const PeakParameters& b) {
                                     return std::abs(a.tm - truth.tm) < std::abs(b.tm - truth.tm);
                                 });
            EXPECT_LT(std::abs(nearest->tm - truth.tm), HalfWidth(truth) / 2);
            // A mark of a wide window has the curve there flattened by the smoothing.
            const double height = ScaledCurveAt(data, nearest->tm);
            EXPECT_NEAR(nearest->im, height, 0.15 * height);
            EXPECT_GT(nearest->e, truth.e / 2);
            EXPECT_LT(nearest->e, truth.e * 2);
        }
        EXPECT_LT(std::abs(shape.candidates.front().tm - ShoulderedCurve.front().tm),
                  HalfWidth(ShoulderedCurve.front()) / 2);
        EXPECT_TRUE(std::is_sorted(
            shape.candidates.begin(), shape.candidates.end(),
            [](const PeakParameters& a, const PeakParameters& b) { return a.im > b.im; }));
        EXPECT_EQ(static_cast<int>(shape.backgroundParameters.size()),
                  BackgroundModel::ParameterCount(c.background));
    }
}

// Gaussian noise of a known sigma on a smooth curve sampled finely: the fourth differences see
// the noise and next to nothing of the curve. 4001 points give the median's estimate to about
// 2 %.
TEST(CurveNoise, MeasuresGaussianNoise) {
    std::mt19937 generator(5);
    const MeasuredCurve smooth = ModelCurve(ShoulderedCurve, EvenTemperatures(300, 600, 4001));
    const FitData noiseless = MakeFitData(BinnedPoints(smooth), Kinetics::FirstOrder,
                                          Background::None, Likelihood::LeastSquares, false);
    EXPECT_LT(CurveNoise(noiseless), 1e-5);
    for (const double sigma : {0.5, 3.0, 20.0}) {
        SCOPED_TRACE(sigma);
        MeasuredCurve noisy = smooth;
        testing::AddNoise(noisy, sigma, generator);
        const FitData data = MakeFitData(BinnedPoints(noisy), Kinetics::FirstOrder,
                                         Background::None, Likelihood::LeastSquares, false);
        EXPECT_NEAR(CurveNoise(data) * data.scale / sigma, 1, 0.07);
    }
    FitData few = noiseless;
    few.values.resize(4);
    EXPECT_EQ(CurveNoise(few), 0);
}

// At the maximum of a first-order peak (ln I)'' = I''/I = -(2a/Tm + a^2), a = E/(k Tm^2): the
// energy comes back from the closed form, and from the exact model's own curvature by central
// differences.
TEST(EnergyFromCurvature, InvertsTheFirstOrderCurvature) {
    const struct {
        double tm, e;
    } peaks[] = {{250, 0.5}, {380, 1.0}, {470, 1.3}, {520, 2.2}, {700, 3.5}};
    for (const auto& p : peaks) {
        SCOPED_TRACE(p.e);
        const double a = p.e * KelvinPerElectronvolt / (p.tm * p.tm);
        const double curvature = -(2 * a / p.tm + a * a);
        EXPECT_NEAR(EnergyFromCurvature(p.tm, 1, curvature), p.e, 1e-12 * p.e);
        EXPECT_NEAR(EnergyFromCurvature(p.tm, 40, 40 * curvature), p.e, 1e-12 * p.e);

        const double t0 = p.tm - 150;
        const PeakModel model({p.tm, 7, p.e, 1, Kinetics::FirstOrder}, t0);
        const double h = 0.01;
        const double top = model.Evaluate(p.tm, nullptr);
        const double second =
            (model.Evaluate(p.tm + h, nullptr) - 2 * top + model.Evaluate(p.tm - h, nullptr)) /
            (h * h);
        EXPECT_NEAR(EnergyFromCurvature(p.tm, top, second), p.e, 1e-5 * p.e);
    }
}

// A curvature that says nothing (none, upwards, or of no height) gives 0; one of a peak far
// sharper or broader than any trap gives an energy the fit can start from.
TEST(EnergyFromCurvature, SaysNothingOrStaysWithinTheFitsBounds) {
    EXPECT_EQ(EnergyFromCurvature(400, 1, 0), 0);
    EXPECT_EQ(EnergyFromCurvature(400, 1, 1e-3), 0);
    EXPECT_EQ(EnergyFromCurvature(400, 0, -1e-3), 0);
    EXPECT_EQ(EnergyFromCurvature(400, -1, -1e-3), 0);
    const auto curvatureOf = [](double tm, double e) {
        const double a = e * KelvinPerElectronvolt / (tm * tm);
        return -(2 * a / tm + a * a);
    };
    const double sharp = EnergyFromCurvature(400, 1, curvatureOf(400, 40));
    const double broad = EnergyFromCurvature(400, 1, curvatureOf(400, 0.01));
    EXPECT_LE(sharp, MaxActivationEnergy);
    EXPECT_GE(sharp, EnergyFromCurvature(400, 1, curvatureOf(400, 3)));
    EXPECT_GE(broad, MinActivationEnergy);
    EXPECT_LE(broad, EnergyFromCurvature(400, 1, curvatureOf(400, 0.5)));
}

// At a peak's Tm the start has the smoothed curve's height there and about the peak's energy
// (the smoothing and the shoulder broaden it a little); in a valley, where the curve bends
// upwards, the strongest candidate's energy moved to that temperature with its relative width.
TEST(StartAtTemperature, StartsFromTheCurveAtTheTemperatureGiven) {
    std::mt19937 generator(8);
    const FitData data = DataFor(ShapeCases[0], generator);
    const CurveShape shape = AnalyseShape(data);
    for (const PeakParameters& truth : {ShoulderedCurve[0], ShoulderedCurve[1]}) {
        SCOPED_TRACE(truth.tm);
        const PeakParameters start = StartAtTemperature(data, shape, truth.tm);
        EXPECT_EQ(start.tm, truth.tm);
        EXPECT_NEAR(start.im, ScaledCurveAt(data, truth.tm), 0.01);
        EXPECT_NEAR(start.e / truth.e, 1, 0.1);
    }
    const PeakParameters valley = StartAtTemperature(data, shape, 425);
    const PeakParameters& strongest = shape.candidates.front();
    EXPECT_NEAR(valley.im, ScaledCurveAt(data, 425), 0.01);
    // The FWHM relative to Tm, 2.52 k Tm / E, is the strongest candidate's.
    EXPECT_NEAR(valley.tm / valley.e, strongest.tm / strongest.e, 1e-12 * valley.tm / valley.e);
}

} // namespace
} // namespace vorn::analysis
