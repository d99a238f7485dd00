// The analysis' speed: a four-peak fit of 256 points from automatic starts (target 30 ms), an
// automatic peak count up to 8 on 1,000 points, the background chosen too (target 1 s), the
// search's whole benchmark set (84 curves at their peak counts and kinetics), and the exponential
// integral the model evaluates in its innermost loop, E2 from Boost's E1 against Boost's own E2.
// The kinetics: a three-peak OTOR fit of 500 points (target 50 ms); one peak of a Gaussian
// distribution of energies against one first-order peak, fitted and evaluated (target 10 times),
// and each kinetics' model over 500 points with its derivatives; the automatic kinetics of two
// peaks of high order. A series of five curves at five heating rates, each curve on its own and
// all at once (target 200 ms). A thermal-windowing series of nine windows, its compensation
// point, relaxation maps and loss (target 1 s), its relaxation maps alone, and one curve's
// distribution of energies. A glow curve of 640 channels made along a heating that slows down,
// ripples and lags, fitted along its measured heating and as a linear ramp (target: within 3
// times the linear fit), for one first-order peak and two general-order ones.

#include "analysis/FitCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"
#include "analysis/model/ExponentialIntegral.h"
#include "analysis/model/PeakModel.h"
#include "tests/analysis/HeatedCurves.h"
#include "tests/analysis/SyntheticCurves.h"
#include "tests/analysis/benchmark/BenchmarkSet.h"
#include "tests/analysis/relaxation/WindowingCurves.h"

#include <benchmark/benchmark.h>

#include <boost/math/special_functions/expint.hpp>

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace vorn::analysis;

// Overlapping first-order peaks with 1 % noise from a fixed random sequence.
MeasuredCurve NoisyCurve(const std::vector<PeakParameters>& peaks, double start, double end,
                         int points) {
    MeasuredCurve curve;
    std::mt19937 generator(42);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int i = 0; i < points; ++i) {
        const double t = start + (end - start) * i / (points - 1);
        double value = 0;
        for (const PeakParameters& peak : peaks) {
            value += PeakModel(peak, start).Evaluate(t, nullptr);
        }
        curve.temperatures.push_back(t);
        curve.values.push_back(value + noise(generator));
        curve.lines.push_back(i + 1);
    }
    return curve;
}

const std::vector<PeakParameters> FourPeaks = {
    {360, 0.6, 0.9, 1}, {400, 1.0, 1.1, 1}, {445, 0.5, 1.3, 1}, {500, 0.8, 1.5, 1}};
const std::vector<PeakParameters> FivePeaks = {{340, 0.4, 0.8, 1},
                                               {380, 1.0, 1.0, 1},
                                               {420, 0.5, 1.2, 1},
                                               {470, 0.7, 1.4, 1},
                                               {540, 0.3, 1.6, 1}};

void RequirePeaks(const FitResult& result, std::size_t count) {
    if (result.peaks.size() != count) {
        std::fprintf(stderr, "expected %zu peaks, fitted %zu\n", count, result.peaks.size());
        std::abort();
    }
}

void FourPeakFit256Points(benchmark::State& state) {
    const MeasuredCurve curve = NoisyCurve(FourPeaks, 300, 560, 256);
    FitSettings settings;
    settings.peakCount = 4;
    RequirePeaks(FitCurve(curve, settings), 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
BENCHMARK(FourPeakFit256Points)->Unit(benchmark::kMillisecond);

void AutomaticCountUpTo8On1000Points(benchmark::State& state) {
    const MeasuredCurve curve = NoisyCurve(FivePeaks, 280, 620, 1000);
    FitSettings settings;
    settings.maxPeaks = 8;
    settings.background.reset(); // as vorn-cli fit chooses it with --peaks auto
    const FitResult result = FitCurve(curve, settings);
    if (result.countsTried.empty()) {
        std::abort();
    }
    state.counters["peaks"] = static_cast<double>(result.peaks.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
BENCHMARK(AutomaticCountUpTo8On1000Points)->Unit(benchmark::kMillisecond);

const std::vector<PeakParameters> ThreeOtorPeaks = {
    {370, 0.8, 0.95, 0.1, Kinetics::OneTrapOneCentre},
    {420, 1.0, 1.15, 0.5, Kinetics::OneTrapOneCentre},
    {480, 0.6, 1.4, 2, Kinetics::OneTrapOneCentre}};

// The curve of three OTOR peaks fitted as OTOR (target 50 ms) and, for the cost of the search
// that the OTOR fit starts from, in first order.
void ThreePeakOtorCurve500Points(benchmark::State& state) {
    const MeasuredCurve curve = NoisyCurve(ThreeOtorPeaks, 300, 560, 500);
    FitSettings settings;
    settings.peakCount = 3;
    settings.kinetics = static_cast<Kinetics>(state.range(0));
    RequirePeaks(FitCurve(curve, settings), 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
BENCHMARK(ThreePeakOtorCurve500Points)
    ->Arg(static_cast<int>(Kinetics::OneTrapOneCentre))
    ->Arg(static_cast<int>(Kinetics::FirstOrder))
    ->Unit(benchmark::kMillisecond);

// One peak of 500 points fitted in its own kinetics: first order, and a Gaussian distribution of
// width 0.05 eV (1.5 kT at its Tm) with the same Tm and E.
void OnePeakFit500Points(benchmark::State& state) {
    const auto kinetics = static_cast<Kinetics>(state.range(0));
    const double width = kinetics == Kinetics::FirstOrder ? 1 : 0.05;
    const MeasuredCurve curve = NoisyCurve({{400, 1.0, 1.1, width, kinetics}}, 300, 560, 500);
    FitSettings settings;
    settings.peakCount = 1;
    settings.kinetics = kinetics;
    RequirePeaks(FitCurve(curve, settings), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
// Arg 1: along the measured heating, 0: as a linear ramp at its mean rate; range(1) the peaks.
void HeatedCurveFit640Points(benchmark::State& state) {
    using vorn::analysis::testing::HeatedLevel;
    const bool measured = state.range(0) != 0;
    const int peaks = static_cast<int>(state.range(1));
    const std::vector<HeatedLevel> levels =
        peaks == 1 ? std::vector<HeatedLevel>{{1.1, 1e12, 2e6}}
                   : std::vector<HeatedLevel>{{1.0, 1e12, 1e6, 1.4, Kinetics::GeneralOrder},
                                              {1.3, 1e13, 2e6, 1.6, Kinetics::GeneralOrder}};
    std::mt19937 generator(5);
    const MeasuredCurve curve = vorn::analysis::testing::HeatedCurve(
        levels, vorn::analysis::testing::Heating{}, &generator);
    FitSettings settings;
    settings.peakCount = peaks;
    settings.kinetics = peaks == 1 ? Kinetics::FirstOrder : Kinetics::GeneralOrder;
    settings.kineticsGiven = true;
    settings.linearHeating = !measured;
    settings.heatingRate = (curve.temperatures.back() - curve.temperatures.front()) /
                           (curve.times.back() - curve.times.front()) * 60;
    RequirePeaks(FitCurve(curve, settings), peaks);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
BENCHMARK(HeatedCurveFit640Points)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(OnePeakFit500Points)
    ->Arg(static_cast<int>(Kinetics::FirstOrder))
    ->Arg(static_cast<int>(Kinetics::GaussianEnergies))
    ->Unit(benchmark::kMillisecond);

// Two general-order peaks of order 2.5, 400 points with 1 % noise, each peak's kinetics chosen
// automatically: every kinetics for both peaks, then for each in turn.
void AutomaticKineticsTwoPeaksOfOrder25(benchmark::State& state) {
    const MeasuredCurve curve = NoisyCurve({{390, 1.0, 1.1, 2.5, Kinetics::GeneralOrder},
                                            {435, 0.75, 1.3, 2.5, Kinetics::GeneralOrder}},
                                           250, 550, 400);
    FitSettings settings;
    settings.peakCount = 2;
    settings.automaticKinetics = true;
    RequirePeaks(FitCurve(curve, settings), 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitCurve(curve, settings));
    }
}
BENCHMARK(AutomaticKineticsTwoPeaksOfOrder25)->Unit(benchmark::kMillisecond);

// Five curves of two first-order traps at 0.1 to 10 K/s, 500 points each with 1 % noise: every
// curve fitted on its own (in parallel) and then all at once, E and nu shared (target 200 ms), and
// the first part alone.
std::vector<SeriesCurve> HeatingRateSeries() {
    const double rates[] = {0.1, 0.3, 1, 3, 10};
    const double traps[2][2] = {{1.0, 1e12}, {1.3, 5e13}};
    std::vector<SeriesCurve> curves;
    for (const double rate : rates) {
        std::vector<PeakParameters> peaks;
        for (const auto& trap : traps) {
            peaks.push_back(
                {testing::FirstOrderPeakTemperature(trap[0], trap[1], rate), 1.0, trap[0], 1});
        }
        SeriesCurve c;
        c.curve = NoisyCurve(peaks, 280, 540, 500);
        c.name = std::to_string(rate);
        c.heatingRate = 60 * rate;
        curves.push_back(std::move(c));
    }
    return curves;
}

void SeriesOfFiveCurves(benchmark::State& state) {
    const auto method = static_cast<SeriesMethod>(state.range(0));
    const std::vector<SeriesCurve> curves = HeatingRateSeries();
    FitSettings settings;
    settings.peakCount = 2;
    if (FitSeries(curves, settings, method).curves.size() != curves.size()) {
        std::abort();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(FitSeries(curves, settings, method));
    }
}
BENCHMARK(SeriesOfFiveCurves)
    ->Arg(static_cast<int>(SeriesMethod::EachCurve))
    ->Arg(static_cast<int>(SeriesMethod::Global))
    ->Unit(benchmark::kMillisecond);

// Nine windows 5 K wide, 25 K apart, over relaxations on one compensation law (Tc = 800 K,
// tau_c = 1e-12 s), each window's relaxation of tau 60 s at its Tp; 0.3 % noise. The currents
// come from the polarisation rate equation, integrated once before the timing.
std::vector<SeriesCurve> WindowingSeries() {
    constexpr double tc = 800, tauC = 1e-12;
    std::vector<testing::TrueRelaxation> comb;
    for (int i = 0; i < 9; ++i) {
        const double tp = 300 + 25 * i;
        const double e = std::log(60 / tauC) / (KelvinPerElectronvolt * (1 / tp - 1 / tc));
        comb.push_back({0.4, e, std::log(tauC) - KelvinPerElectronvolt * e / tc});
    }
    std::mt19937 generator(3);
    std::vector<SeriesCurve> curves;
    for (int i = 0; i < 9; ++i) {
        testing::WindowProtocol w;
        w.polingTemperature = 300 + 25 * i;
        w.fieldOffTemperature = w.polingTemperature - 5;
        w.startTemperature = w.polingTemperature - 50;
        w.endTemperature = w.polingTemperature + 40;
        SeriesCurve c;
        c.curve = testing::WindowingCurve(comb, w).curve;
        double top = 0;
        for (const double v : c.curve.values) {
            top = std::max(top, v);
        }
        testing::AddNoise(c.curve, 0.003 * top, generator);
        c.name = "window" + std::to_string(i + 1);
        c.window = {w.polingTemperature, w.fieldOffTemperature, w.field};
        curves.push_back(std::move(c));
    }
    return curves;
}

void NineWindows(benchmark::State& state) {
    const auto method = static_cast<SeriesMethod>(state.range(0));
    const std::vector<SeriesCurve> curves = WindowingSeries();
    if (AnalyseSeries(curves, {}, method).relaxation.relaxationMap.size() != curves.size()) {
        std::abort();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalyseSeries(curves, {}, method));
    }
}
BENCHMARK(NineWindows)
    ->Arg(static_cast<int>(SeriesMethod::Windowing))
    ->Arg(static_cast<int>(SeriesMethod::Bucci))
    ->Unit(benchmark::kMillisecond);

// A distribution of energies of one window's curve on the series' compensation law, the
// regularisation chosen by GCV and by the L-curve.
void OneDistribution(benchmark::State& state) {
    const std::vector<SeriesCurve> curve = {WindowingSeries()[4]};
    RelaxationSettings relaxation;
    relaxation.compensationTemperature = 800;
    relaxation.compensationTime = 1e-12;
    relaxation.regularisation = static_cast<Regularisation>(state.range(0));
    if (AnalyseSeries(curve, {}, SeriesMethod::Distribution, relaxation)
            .relaxation.distributions.size() != 1) {
        std::abort();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalyseSeries(curve, {}, SeriesMethod::Distribution, relaxation));
    }
}
BENCHMARK(OneDistribution)
    ->Arg(static_cast<int>(Regularisation::Gcv))
    ->Arg(static_cast<int>(Regularisation::LCurve))
    ->Unit(benchmark::kMillisecond);

// One peak's model with its derivatives at 500 temperatures, as the solver asks for it once per
// iteration: each kinetics at a typical parameter.
void PeakModelWithDerivatives500Points(benchmark::State& state) {
    const auto kinetics = static_cast<Kinetics>(state.range(0));
    const double parameters[] = {1, 1.5, 0.5, 0.5, 0.05, 0.03};
    const PeakParameters peak{400, 1.0, 1.1, parameters[state.range(0)], kinetics};
    for (auto _ : state) {
        const PeakModel model(peak, 300);
        double sum = 0;
        double gradient[4];
        for (int i = 0; i < 500; ++i) {
            sum += model.Evaluate(300 + 0.52 * i, gradient) + gradient[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PeakModelWithDerivatives500Points)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Every curve of the benchmark set fitted at its count, as the accuracy test fits them.
void WholeBenchmarkSet(benchmark::State& state) {
    using namespace vorn::analysis::testing;
    const std::string folder = VORN_BENCHMARK_SET;
    std::vector<std::pair<MeasuredCurve, FitSettings>> fits;
    for (const BenchmarkCurve& c : ReadBenchmarkSet(folder)) {
        fits.emplace_back(ReadBenchmarkCurve(folder, c), BenchmarkSettings(c));
    }
    for (auto _ : state) {
        for (const auto& [curve, settings] : fits) {
            benchmark::DoNotOptimize(FitCurve(curve, settings));
        }
    }
    state.counters["curves"] = static_cast<double>(fits.size());
}
BENCHMARK(WholeBenchmarkSet)->Unit(benchmark::kSecond)->Iterations(1);

std::vector<double> Arguments() {
    std::vector<double> x;
    for (double v = 2; v < 60; v += 0.01) {
        x.push_back(v);
    }
    return x;
}

void ScaledE2FromE1(benchmark::State& state) {
    const std::vector<double> x = Arguments();
    for (auto _ : state) {
        double sum = 0;
        for (const double v : x) {
            sum += ScaledExpIntegralsAt(v).s2;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}
BENCHMARK(ScaledE2FromE1);

void ScaledE2FromBoostE2(benchmark::State& state) {
    using NoPromotion = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
    const std::vector<double> x = Arguments();
    for (auto _ : state) {
        double sum = 0;
        for (const double v : x) {
            sum += std::exp(v) * boost::math::expint(2, v, NoPromotion());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}
BENCHMARK(ScaledE2FromBoostE2);

} // namespace

BENCHMARK_MAIN();
