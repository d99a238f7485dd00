// The analysis' speed: a four-peak fit of 256 points from automatic starts (target 30 ms), an
// automatic peak count up to 8 on 1,000 points, the background chosen too (target 1 s), the
// search's whole benchmark set (71 curves at their peak counts and kinetics), and the exponential
// integral the model evaluates in its innermost loop, E2 from Boost's E1 against Boost's own E2.

#include "analysis/FitCurve.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/model/ExponentialIntegral.h"
#include "analysis/model/PeakModel.h"
#include "tests/analysis/benchmark/BenchmarkSet.h"

#include <benchmark/benchmark.h>

#include <boost/math/special_functions/expint.hpp>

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
