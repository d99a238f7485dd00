// Configurations of peaks judged without the solver: the dictionary's places, the heights of
// given peaks by non-negative least squares, the best place for a peak the curve misses, a peak
// taken away.

#include "analysis/fit/PeakScreen.h"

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

constexpr double FirstTemperature = 300;
constexpr double LastTemperature = 600;

double HalfWidth(const PeakParameters& peak) {
    return 1.26 * peak.tm * peak.tm / (KelvinPerElectronvolt * peak.e);
}

// Three peaks apart, of the dictionary's kinetics (general order at its b of 1.5).
std::vector<PeakParameters> ThreePeaks(Kinetics kinetics) {
    const double b = kinetics == Kinetics::GeneralOrder ? 1.5 : 1;
    return {
        {360, 600, 1.0, b, kinetics}, {440, 1000, 1.2, b, kinetics}, {520, 400, 1.5, b, kinetics}};
}

struct ScreenCase {
    const char* name;
    Kinetics kinetics;
    Background background;
    Likelihood likelihood;
};

const ScreenCase ScreenCases[] = {
    {"first order", Kinetics::FirstOrder, Background::None, Likelihood::LeastSquares},
    {"first order on a line", Kinetics::FirstOrder, Background::Linear, Likelihood::LeastSquares},
    {"general order, constant", Kinetics::GeneralOrder, Background::Constant,
     Likelihood::LeastSquares},
    {"counts on a thermal rise", Kinetics::FirstOrder, Background::Exponential,
     Likelihood::Poisson},
};

// The background under the peaks, in the curve's unit.
double BackgroundAt(Background background, double t) {
    switch (background) {
    case Background::None:
        return 0;
    case Background::Constant:
        return 30;
    case Background::Linear:
        return 20 + 0.1 * (t - FirstTemperature);
    case Background::Exponential:
        return 10 + 200 * std::exp((t - LastTemperature) / 30);
    }
    return 0;
}

// The curve of three peaks on its background, with Gaussian noise of 2 (least squares) or as
// Poisson counts.
FitData DataFor(const ScreenCase& c, std::mt19937& generator) {
    MeasuredCurve curve = ModelCurve(ThreePeaks(c.kinetics),
                                     EvenTemperatures(FirstTemperature, LastTemperature, 301));
    for (std::size_t i = 0; i < curve.values.size(); ++i) {
        curve.values[i] += BackgroundAt(c.background, curve.temperatures[i]);
    }
    if (c.likelihood == Likelihood::Poisson) {
        for (double& v : curve.values) {
            v = static_cast<double>(std::poisson_distribution<long>(v)(generator));
        }
    } else {
        testing::AddNoise(curve, 2, generator);
    }
    return MakeFitData(BinnedPoints(curve), c.kinetics, c.background, c.likelihood, false);
}

// The weighted sum of squares of a start, its peaks and background evaluated exactly (least
// squares' weights).
double SumOfSquares(const FitData& data, const ScreenedStart& start) {
    std::vector<double> model(data.values.size(), 0.0);
    for (const PeakParameters& p : start.peaks) {
        const PeakModel m(p, data.heatingStart);
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] += m.Evaluate(data.temperatures[i], nullptr);
        }
    }
    const BackgroundModel background(data.background, data.fitFrom, data.fitTo);
    double sum = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        model[i] += background.Evaluate(start.background.data(), data.temperatures[i], nullptr);
        const double w = data.weights[i] * data.weights[i];
        sum += w * (model[i] - data.values[i]) * (model[i] - data.values[i]);
    }
    return sum;
}

std::vector<PeakParameters> Without(std::vector<PeakParameters> peaks, std::size_t k) {
    peaks.erase(peaks.begin() + static_cast<std::ptrdiff_t>(k));
    return peaks;
}

// The places span the temperatures fitted, each a unit-height peak of the kinetics at its Tm:
// the model's own shape over the points where it is not negligible, nothing left out beyond.
TEST(PeakDictionary, PlacesUnitPeaksOverTheTemperatures) {
    const std::vector<double> temperatures =
        EvenTemperatures(FirstTemperature, LastTemperature, 301);
    for (const Kinetics kinetics : {Kinetics::FirstOrder, Kinetics::GeneralOrder}) {
        SCOPED_TRACE(static_cast<int>(kinetics));
        const PeakDictionary dictionary(temperatures, 280, kinetics);
        const auto& entries = dictionary.Entries();
        ASSERT_FALSE(entries.empty());
        double lowest = entries.front().tm, highest = entries.front().tm;
        for (const PeakDictionary::Entry& entry : entries) {
            lowest = std::min(lowest, entry.tm);
            highest = std::max(highest, entry.tm);
            ASSERT_LT(entry.first, entry.last);
            ASSERT_LE(entry.last, temperatures.size());
            ASSERT_EQ(entry.shape.size(), entry.last - entry.first);
            EXPECT_GE(entry.e, MinActivationEnergy);
            EXPECT_LE(entry.e, MaxActivationEnergy);
            const PeakModel model({entry.tm, 1, entry.e, entry.order, kinetics}, 280);
            double top = 0;
            for (std::size_t i = entry.first; i < entry.last; ++i) {
                const double expected = model.Evaluate(temperatures[i], nullptr);
                EXPECT_NEAR(entry.shape[i - entry.first], expected, 1e-14);
                top = std::max(top, entry.shape[i - entry.first]);
            }
            // The places are 1 K apart or more, the points half a kelvin: the top is near 1.
            EXPECT_GT(top, 0.95) << entry.tm << " " << entry.e;
            EXPECT_LE(top, 1 + 1e-12);
            // Where the shape is cut, it is above 1e-9 inside and below it outside.
            if (entry.first > 0) {
                EXPECT_GT(entry.shape.front(), 1e-9);
                EXPECT_LE(model.Evaluate(temperatures[entry.first - 1], nullptr), 1e-9);
            }
            if (entry.last < temperatures.size()) {
                EXPECT_GT(entry.shape.back(), 1e-9);
                EXPECT_LE(model.Evaluate(temperatures[entry.last], nullptr), 1e-9);
            }
        }
        EXPECT_EQ(lowest, FirstTemperature);
        EXPECT_EQ(highest, LastTemperature);
    }
}

// Given the curve's own peaks, the heights are the curve's (in the scaled unit) and the
// background's levels too; the value is the weighted sum of squares less y'Wy.
TEST(PeakScreen, TheRightPeaksGetTheirHeights) {
    std::mt19937 generator(12);
    for (const ScreenCase& c : ScreenCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c, generator);
        const PeakDictionary dictionary(data.temperatures, data.heatingStart, c.kinetics);
        const PeakScreen screen(data, dictionary);
        const std::vector<PeakParameters> peaks = ThreePeaks(c.kinetics);
        // The exponential's scale is left to the screen: a tenth of the range, the curve's.
        const ScreenedStart start = screen.Fit(peaks, {});
        ASSERT_EQ(start.peaks.size(), peaks.size());
        ASSERT_EQ(static_cast<int>(start.background.size()),
                  BackgroundModel::ParameterCount(c.background));
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            EXPECT_EQ(start.peaks[k].tm, peaks[k].tm);
            EXPECT_EQ(start.peaks[k].e, peaks[k].e);
            EXPECT_NEAR(start.peaks[k].im * data.scale / peaks[k].im, 1, 0.03) << k;
        }
        const BackgroundModel background(c.background, data.fitFrom, data.fitTo);
        for (const double t : {data.fitFrom, 450.0, data.fitTo}) {
            EXPECT_NEAR(background.Evaluate(start.background.data(), t, nullptr) * data.scale,
                        BackgroundAt(c.background, t), 6)
                << t;
        }
        if (c.likelihood == Likelihood::LeastSquares) {
            double total = 0;
            for (std::size_t i = 0; i < data.values.size(); ++i) {
                total += data.weights[i] * data.weights[i] * data.values[i] * data.values[i];
            }
            EXPECT_NEAR(start.value, SumOfSquares(data, start) - total, 1e-9 * total);
        }
    }
}

// A curve missing one of its three peaks from the list: the best place for a peak added lies at
// the missing one, within a third of its half width, with about its height; the others stay
// near theirs.
TEST(PeakScreen, TheBestPlaceForAnAddedPeakIsThePeakMissing) {
    std::mt19937 generator(77);
    for (const ScreenCase& c : ScreenCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c, generator);
        const PeakDictionary dictionary(data.temperatures, data.heatingStart, c.kinetics);
        PeakScreen screen(data, dictionary);
        const std::vector<PeakParameters> truth = ThreePeaks(c.kinetics);
        for (std::size_t missing = 0; missing < truth.size(); ++missing) {
            SCOPED_TRACE(missing);
            const std::vector<PeakParameters> known = Without(truth, missing);
            const ScreenedStart two = screen.Fit(known, {});
            const ScreenedStart three = screen.BestWith(known, known.size(), {});
            ASSERT_EQ(three.peaks.size(), truth.size());
            EXPECT_LT(three.value, two.value);
            for (std::size_t k = 0; k < truth.size(); ++k) {
                EXPECT_LT(std::abs(three.peaks[k].tm - truth[k].tm), HalfWidth(truth[k]) / 3) << k;
            }
            EXPECT_NEAR(three.peaks[missing].im * data.scale / truth[missing].im, 1, 0.25);
            // A second choice lies at least a half width of the first from it: the first's
            // added peak is the dictionary's place as it is.
            const ScreenedStart second = screen.BestWith(known, known.size(), {}, 1);
            ASSERT_EQ(second.peaks.size(), truth.size());
            const PeakParameters& first = three.peaks[missing];
            for (const PeakParameters& p : second.peaks) {
                EXPECT_GE(std::abs(p.tm - first.tm), HalfWidth(first) * (1 - 1e-9)) << p.tm;
            }
            // Only places between the limits are tried.
            const double lowest = truth[missing].tm + 30, highest = truth[missing].tm + 60;
            const ScreenedStart bounded =
                screen.BestWith(known, known.size(), {}, 0, lowest, highest);
            const bool within = std::any_of(
                bounded.peaks.begin(), bounded.peaks.end(),
                [&](const PeakParameters& p) { return p.tm >= lowest && p.tm <= highest; });
            EXPECT_TRUE(within);
        }
    }
}

// A peak replaced: the wrong one (moved 40 K off) is put back where the curve has it.
TEST(PeakScreen, AReplacedPeakGoesWhereTheCurveHasIt) {
    std::mt19937 generator(5);
    const ScreenCase& c = ScreenCases[0];
    const FitData data = DataFor(c, generator);
    const PeakDictionary dictionary(data.temperatures, data.heatingStart, c.kinetics);
    const PeakScreen screen(data, dictionary);
    const std::vector<PeakParameters> truth = ThreePeaks(c.kinetics);
    std::vector<PeakParameters> wrong = truth;
    wrong[1].tm += 40;
    const ScreenedStart start = screen.BestWith(wrong, 1, {});
    ASSERT_EQ(start.peaks.size(), truth.size());
    for (std::size_t k = 0; k < truth.size(); ++k) {
        EXPECT_LT(std::abs(start.peaks[k].tm - truth[k].tm), HalfWidth(truth[k]) / 3) << k;
    }
}

// Without peak k the others remain, each near its own place, and the fit is worse than with all
// three.

TEST(PeakScreen, WithoutDropsTheRightPeak) {
    std::mt19937 generator(19);
    for (const ScreenCase& c : ScreenCases) {
        SCOPED_TRACE(c.name);
        const FitData data = DataFor(c, generator);
        const PeakDictionary dictionary(data.temperatures, data.heatingStart, c.kinetics);
        const PeakScreen screen(data, dictionary);
        const std::vector<PeakParameters> truth = ThreePeaks(c.kinetics);
        const ScreenedStart all = screen.Fit(truth, {});
        for (std::size_t drop = 0; drop < truth.size(); ++drop) {
            SCOPED_TRACE(drop);
            const ScreenedStart rest = screen.Without(truth, drop, {});
            const std::vector<PeakParameters> expected = Without(truth, drop);
            ASSERT_EQ(rest.peaks.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_LT(std::abs(rest.peaks[k].tm - expected[k].tm), HalfWidth(expected[k]) / 2)
                    << k;
                EXPECT_GT(rest.peaks[k].im, 0) << k;
            }
            EXPECT_GT(rest.value, all.value);
        }
    }
}

// The peaks that remain move, to first order, towards where the curve has them: a peak 4 K and
// a tenth of its energy off comes more than half the way back (the move is damped) when a fourth
// peak, which the curve does not have, is taken away.
TEST(PeakScreen, ThePeaksThatRemainMoveTowardsTheCurve) {
    std::mt19937 generator(23);
    const ScreenCase& c = ScreenCases[0];
    const FitData data = DataFor(c, generator);
    const PeakDictionary dictionary(data.temperatures, data.heatingStart, c.kinetics);
    const PeakScreen screen(data, dictionary);
    const std::vector<PeakParameters> truth = ThreePeaks(c.kinetics);
    std::vector<PeakParameters> off = truth;
    off[1].tm += 4;
    off[1].e *= 1.1;
    off.push_back({570, 50, 1.6, 1, c.kinetics});
    const ScreenedStart rest = screen.Without(off, 3, {});
    ASSERT_EQ(rest.peaks.size(), truth.size());
    EXPECT_LT(std::abs(rest.peaks[1].tm - truth[1].tm), 2);
    EXPECT_LT(std::abs(rest.peaks[1].e - truth[1].e), 0.04 * truth[1].e);
    EXPECT_LT(SumOfSquares(data, rest), SumOfSquares(data, screen.Fit(Without(off, 3), {})));
}

} // namespace
} // namespace vorn::analysis
