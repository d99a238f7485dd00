// Curves of one sample at several heating rates: fitted each on its own, by the heating-rate
// method and all at once. The curves are made from trap levels (E, nu): each peak's Tm at a
// heating rate from the first-order maximum condition nu/beta = E/(k Tm^2) exp(E/kTm), solved by
// bisection here, and its curve the exact model's, or Vorn's own calculation's.

#include "analysis/SeriesFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/fit/GlobalResiduals.h"
#include "tests/analysis/SyntheticCurves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <utility>

namespace vorn::analysis {
namespace {

using testing::EvenTemperatures;
using testing::ModelCurve;

struct Trap {
    double e;     // eV
    double nu;    // s^-1
    double scale; // the peak's height at 1 K/s; the height grows with the rate
};

// Tm of a first-order level at `rate` K/s.
double FirstOrderPeakTemperature(const Trap& trap, double rate) {
    return testing::FirstOrderPeakTemperature(trap.e, trap.nu, rate);
}

// The curve of these first-order traps at `rate` K/s, 500 points over 260 K from T0.
SeriesCurve SeriesCurveAt(const std::vector<Trap>& traps, double rate, double t0) {
    std::vector<PeakParameters> peaks;
    for (const Trap& trap : traps) {
        peaks.push_back({FirstOrderPeakTemperature(trap, rate), trap.scale * std::sqrt(rate),
                         trap.e, 1, Kinetics::FirstOrder});
    }
    SeriesCurve c;
    c.curve = ModelCurve(peaks, EvenTemperatures(t0, t0 + 260, 500));
    c.name = "beta " + std::to_string(rate);
    c.heatingRate = rate * 60;
    return c;
}

const std::vector<Trap> TwoTraps = {{1.0, 1e12, 1000}, {1.3, 5e13, 600}};
// From 0.1 to 10 K/s: the peaks move by some 60 K.
const double Rates[] = {0.1, 0.3, 1, 3, 10};

std::vector<SeriesCurve> Series(const std::vector<Trap>& traps) {
    std::vector<SeriesCurve> curves;
    for (const double rate : Rates) {
        curves.push_back(SeriesCurveAt(traps, rate, 280));
    }
    return curves;
}

FitSettings TwoPeaks() {
    FitSettings s;
    s.peakCount = 2;
    s.unit = CurrentUnit::Counts;
    return s;
}

// Noiseless curves give their traps back to 1e-6 by both methods that pool the curves; the
// heating-rate line goes through its points exactly.
TEST(SeriesFit, NoiselessCurvesGiveTheirTrapsBack) {
    const std::vector<SeriesCurve> curves = Series(TwoTraps);
    for (const SeriesMethod method : {SeriesMethod::HeatingRate, SeriesMethod::Global}) {
        SCOPED_TRACE(method == SeriesMethod::Global ? "global" : "heating rate");
        const SeriesResult result = FitSeries(curves, TwoPeaks(), method);
        ASSERT_EQ(result.peaks.size(), TwoTraps.size());
        ASSERT_EQ(result.curves.size(), curves.size());
        for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
            EXPECT_NEAR(result.peaks[k].e / TwoTraps[k].e, 1, 1e-6) << k;
            EXPECT_NEAR(result.peaks[k].nu / TwoTraps[k].nu, 1, 1e-5) << k;
            EXPECT_TRUE(result.peaks[k].eSigma && result.peaks[k].nuSigma) << k;
        }
        if (method == SeriesMethod::HeatingRate) {
            EXPECT_EQ(result.peaks[0].points.size(), curves.size());
            EXPECT_NEAR(*result.peaks[0].r2, 1, 1e-12);
        }
        // Each curve's peaks stand where the traps put them at its rate.
        for (std::size_t c = 0; c < curves.size(); ++c) {
            for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
                EXPECT_NEAR(result.curves[c].fit.peaks[k].tm,
                            FirstOrderPeakTemperature(TwoTraps[k], Rates[c]), 1e-5)
                    << c << " " << k;
            }
        }
        // The plot's points are each curve's Tm at its rate, and they lie on the line of the
        // shared level, whichever way the level was found.
        for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
            const std::vector<HeatingRatePoint> points = HeatingRatePoints(result, k);
            ASSERT_EQ(points.size(), curves.size()) << k;
            for (std::size_t c = 0; c < curves.size(); ++c) {
                EXPECT_EQ(points[c].curve, curves[c].name);
                EXPECT_EQ(points[c].tm, result.curves[c].fit.peaks[k].tm);
                EXPECT_NEAR(points[c].logTm2OverBeta,
                            std::log(points[c].tm * points[c].tm / Rates[c]), 1e-12);
                EXPECT_NEAR(HeatingRateLineValue(result.peaks[k], points[c].inverseTm),
                            points[c].logTm2OverBeta, 1e-6)
                    << c << " " << k;
            }
        }
        EXPECT_TRUE(HeatingRatePoints(result, TwoTraps.size()).empty());
        EXPECT_TRUE(result.warnings.empty());
    }
    EXPECT_TRUE(
        HeatingRatePoints(FitSeries(curves, TwoPeaks(), SeriesMethod::EachCurve), 0).empty());
}

// The inverse of the maximum condition for every kinetics: the Tm found has the rate asked for.
TEST(SeriesFit, PeakTemperatureAtRateInvertsTheFrequency) {
    const std::pair<Kinetics, double> kinetics[] = {
        {Kinetics::FirstOrder, 1},          {Kinetics::GeneralOrder, 1.7},
        {Kinetics::MixedOrder, 0.4},        {Kinetics::OneTrapOneCentre, 3},
        {Kinetics::GaussianEnergies, 0.05}, {Kinetics::ExponentialEnergies, 0.03}};
    for (const auto& [k, p] : kinetics) {
        SCOPED_TRACE(static_cast<int>(k));
        for (const double logRate : {20.0, 25.0, 30.0}) {
            const auto at = PeakTemperatureAtRate(k, 1.1, p, logRate, 250, 400);
            ASSERT_TRUE(at);
            EXPECT_NEAR(PeakModel({at->tm, 1, 1.1, p, k}, 250).LogNuOverBeta(), logRate, 1e-10);
        }
    }
}

// With Poisson counts, E of the joint fit lies within its standard error as often as a standard
// error promises, and is known better than from any single curve.
TEST(SeriesFit, GlobalStandardErrorsCoverTheTruthAndBeatEachCurve) {
    constexpr int Copies = 40;
    std::mt19937 generator(16);
    int within = 0, total = 0;
    double bias = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        std::vector<SeriesCurve> curves = Series(TwoTraps);
        for (SeriesCurve& c : curves) {
            for (double& y : c.curve.values) {
                y = std::poisson_distribution<int>(y)(generator);
            }
        }
        const SeriesResult global = FitSeries(curves, TwoPeaks(), SeriesMethod::Global);
        const SeriesResult each = FitSeries(curves, TwoPeaks(), SeriesMethod::EachCurve);
        for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
            const SharedPeak& p = global.peaks[k];
            ASSERT_TRUE(p.eSigma);
            const double z = (p.e - TwoTraps[k].e) / *p.eSigma;
            within += std::abs(z) <= 1;
            bias += z;
            ++total;
            for (const SeriesCurveResult& c : each.curves) {
                ASSERT_TRUE(c.fit.peaks[k].eSigma);
                EXPECT_LT(*p.eSigma, *c.fit.peaks[k].eSigma) << c.name << " peak " << k;
            }
        }
    }
    // 80 draws: 68 % with a binomial spread of 5 %; three spreads either way.
    const double coverage = static_cast<double>(within) / total;
    EXPECT_GT(coverage, 0.53);
    EXPECT_LT(coverage, 0.84);
    EXPECT_LT(std::abs(bias / total), 0.35);
    std::printf("global E: %.1f %% within one standard error, mean bias %+.3f sigma\n",
                100 * coverage, bias / total);
}

// One behavioural suite over every method of a series: the curves' robust loss, their held
// values and their Poisson counts reach every method, or the method refuses what it cannot
// honour; never is a setting dropped. The five curves of the two traps: with a spike in each
// (robust), with the first trap's E held, and as Poisson counts.
TEST(SeriesFit, EveryMethodHonoursTheLossTheHoldsAndTheObjective) {
    const std::vector<SeriesCurve> clean = Series(TwoTraps);
    std::mt19937 generator(31);
    for (const SeriesMethod method :
         {SeriesMethod::EachCurve, SeriesMethod::HeatingRate, SeriesMethod::Global}) {
        SCOPED_TRACE(static_cast<int>(method));
        // Robust: a spike of twice the slowest curve's peak height leaves E where it is; least
        // squares would move the joint E by 2.4e-3.
        std::vector<SeriesCurve> spiked = clean;
        for (SeriesCurve& c : spiked) {
            std::normal_distribution<double> noise(0, 1);
            for (double& y : c.curve.values) {
                y += noise(generator);
            }
            c.curve.values[c.curve.values.size() / 3] += 600;
        }
        FitSettings robust = TwoPeaks();
        robust.unit = CurrentUnit::Nanoampere;
        robust.robust = true;
        const SeriesResult r = FitSeries(spiked, robust, method);
        for (const SeriesCurveResult& c : r.curves) {
            EXPECT_TRUE(c.fit.robust) << c.name;
        }
        for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
            const double e =
                method == SeriesMethod::EachCurve ? r.curves[2].fit.peaks[k].e : r.peaks[k].e;
            EXPECT_NEAR(e, TwoTraps[k].e, 1e-3) << "peak " << k + 1;
        }

        // A held E: kept by each curve and by the joint fit; the heating-rate method, whose E is
        // the line's, refuses it.
        FitSettings held = TwoPeaks();
        held.fixed = {{1, PeakQuantity::E, 0.99}};
        if (method == SeriesMethod::HeatingRate) {
            EXPECT_THROW(FitSeries(clean, held, method), ESettingsError);
        } else {
            const SeriesResult h = FitSeries(clean, held, method);
            for (const SeriesCurveResult& c : h.curves) {
                EXPECT_EQ(c.fit.peaks[0].e, 0.99) << c.name;
                EXPECT_FALSE(c.fit.peaks[0].eSigma) << c.name;
            }
            if (method == SeriesMethod::Global) {
                EXPECT_EQ(h.peaks[0].e, 0.99);
                EXPECT_FALSE(h.peaks[0].eSigma);
                ASSERT_TRUE(h.peaks[1].eSigma);
            }
        }
        // Poisson counts: every curve's fit, and so the joint one, by the Poisson likelihood.
        std::vector<SeriesCurve> counted = clean;
        for (SeriesCurve& c : counted) {
            for (double& y : c.curve.values) {
                y = std::poisson_distribution<int>(y)(generator);
            }
        }
        const SeriesResult p = FitSeries(counted, TwoPeaks(), method);
        for (const SeriesCurveResult& c : p.curves) {
            EXPECT_EQ(c.fit.likelihood, Likelihood::Poisson) << c.name;
        }
        if (method != SeriesMethod::EachCurve) {
            for (std::size_t k = 0; k < TwoTraps.size(); ++k) {
                ASSERT_TRUE(p.peaks[k].eSigma);
                EXPECT_NEAR(p.peaks[k].e, TwoTraps[k].e, 4 * *p.peaks[k].eSigma);
            }
        }
    }
    // A held Tm has no place in the joint fit.
    FitSettings tm = TwoPeaks();
    tm.fixed = {{1, PeakQuantity::Tm, 400}};
    EXPECT_THROW(FitSeries(clean, tm, SeriesMethod::Global), ESettingsError);
}

// The observer's contract: one call at a time, the curves' count told in order up to "n of n",
// with the curves fitted in parallel. The observer keeps no lock of its own: an overlap of two
// calls shows as `inside` already set.
TEST(SeriesFit, TellsTheCurvesDoneOneAtATimeAndInOrder) {
    class Recorder final : public SeriesObserver {
    public:
        bool StopRequested() override {
            Visit();
            return false;
        }
        void CurveDone(std::size_t done, std::size_t total) override {
            Visit();
            told.emplace_back(done, total);
        }
        std::vector<std::pair<std::size_t, std::size_t>> told;
        bool overlapped = false;

    private:
        void Visit() {
            overlapped = overlapped || inside_.exchange(true);
            std::this_thread::yield();
            inside_ = false;
        }
        std::atomic<bool> inside_{false};
    };
    std::vector<SeriesCurve> curves;
    for (int copy = 0; copy < 3; ++copy) {
        for (const SeriesCurve& c : Series(TwoTraps)) {
            curves.push_back(c);
        }
    }
    Recorder recorder;
    FitSeries(curves, TwoPeaks(), SeriesMethod::EachCurve, &recorder);
    EXPECT_FALSE(recorder.overlapped);
    ASSERT_EQ(recorder.told.size(), curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        EXPECT_EQ(recorder.told[i], std::make_pair(i + 1, curves.size()));
    }
}

// The heating-rate method asks for three rates, every method one peak count; a heating rate
// given wrong for one curve puts its point off the line, and the shared levels do not describe
// a curve of another trap: both are said.
TEST(SeriesFit, SaysWhatTheSeriesCannotGive) {
    std::vector<SeriesCurve> two = Series(TwoTraps);
    two.resize(2);
    EXPECT_THROW(FitSeries(two, TwoPeaks(), SeriesMethod::HeatingRate), ESettingsError);

    std::vector<SeriesCurve> counts = Series(TwoTraps);
    counts[2] = SeriesCurveAt({TwoTraps[0]}, Rates[2], 280);
    FitSettings automatic = TwoPeaks();
    automatic.peakCount.reset();
    automatic.background = Background::None;
    EXPECT_THROW(FitSeries(counts, automatic, SeriesMethod::Global), ESettingsError);

    std::vector<SeriesCurve> wrongRate = Series(TwoTraps);
    wrongRate[2].heatingRate = *wrongRate[2].heatingRate * 3;
    const SeriesResult line = FitSeries(wrongRate, TwoPeaks(), SeriesMethod::HeatingRate);
    ASSERT_FALSE(line.warnings.empty());
    EXPECT_EQ(line.warnings.front().code, WarningCode::LineNotStraight);

    std::vector<SeriesCurve> other = Series(TwoTraps);
    other[4] = SeriesCurveAt({{1.1, 1e12, 1000}, TwoTraps[1]}, Rates[4], 280);
    const SeriesResult global = FitSeries(other, TwoPeaks(), SeriesMethod::Global);
    bool said = false;
    for (const FitWarning& w : global.warnings) {
        said = said || (w.code == WarningCode::CurveNotFitted &&
                        w.message.find(other[4].name) != std::string::npos);
    }
    EXPECT_TRUE(said);
}

// The curves of a series are counted as they are read: the curve that takes the total past the
// bound is refused by its number and name, one that reaches it exactly is not.
TEST(SeriesFit, RefusesTheCurveThatTakesTheSeriesPastItsPoints) {
    MeasuredCurve curve;
    curve.temperatures.assign(40, 300.0);
    curve.source = "b.bin";
    curve.record = "#7";
    struct Case {
        std::size_t before;
        bool refused;
    };
    for (const Case c : {Case{0, false}, Case{59, false}, Case{60, false}, Case{61, true}}) {
        std::size_t total = c.before;
        if (!c.refused) {
            CountSeriesPoints(total, 3, curve, 100);
            EXPECT_EQ(total, c.before + 40);
            continue;
        }
        try {
            CountSeriesPoints(total, 3, curve, 100);
            ADD_FAILURE() << c.before << " points before: not refused";
        } catch (const EAnalysisError& e) {
            EXPECT_EQ(e.Message(), "系列の点が多すぎます: 3 本目の曲線 (b.bin#7) で 101 点になり、"
                                   "系列全体の上限 100 点を超えます");
        }
    }
}

} // namespace
} // namespace vorn::analysis
