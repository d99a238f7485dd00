// The core's speed: a whole default Run as the window does it without widgets, the linear sweep
// against the quadratic formulation it replaces (checked to give the same points first), and the
// sweep at fine steps on one thread and on two.

#include "calc/ComputeCurve.h"
#include "calc/Parameters.h"
#include "results/LineList.h"
#include "results/ResultTexts.h"
#include "results/RunCalculation.h"
#include "tests/calc/LiteralSweep.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vorn;

// A sweep's starting state, built without RunCalculation. A true result from CheckTemperatures
// means the texts were refused, and aborting keeps a benchmark from timing a sweep over bad input.
CalcState StateFor(const ParameterTexts& texts) {
    CalcState s;
    ReadParameters(s, texts);
    if (CheckTemperatures(s)) {
        std::abort();
    }
    s.PeakCurrent = 0;
    return s;
}

constexpr ParameterTexts FineStep = {"1e13", "0.8", "1e8", "200", "400", "2", "1", "0.01"};
constexpr ParameterTexts Step1e4 = {"1e13", "0.8", "1e8", "200", "400", "2", "1", "1e-4"};
constexpr ParameterTexts Step1e5 = {"1e13", "0.8", "1e8", "200", "400", "2", "1", "1e-5"};

// The state is taken by value: the sweep changes its own copy, so one starting state serves every
// iteration.
std::vector<double> LinearCurrents(CalcState s) {
    std::vector<double> currents;
    ComputeCurve(s, [&](double, double i) { currents.push_back(i); });
    return currents;
}

std::vector<double> CurrentsOnThreads(CalcState s, unsigned threads) {
    std::vector<double> currents;
    SweepOptions options;
    options.threads = threads;
    ComputeCurve(
        s, [&](double, double i) { currents.push_back(i); }, options);
    return currents;
}

std::vector<double> LiteralCurrents(CalcState s) {
    std::vector<double> currents;
    Exponential exp;
    testing::LiteralComputeCurve(
        s, [&](double, double i) { currents.push_back(i); }, exp);
    return currents;
}

void RequireSameOutput(const ParameterTexts& texts) {
    const auto a = LinearCurrents(StateFor(texts));
    const auto b = LiteralCurrents(StateFor(texts));
    // The sizes are compared first, so memcmp stays inside both buffers. The comparison is
    // bitwise: a difference in the last bit, or 0.0 against -0.0, already aborts.
    if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "linear and literal sweeps differ\n");
        std::abort();
    }
}

// Parse, check, header and 201 formatted data lines into the three lists: a Run minus widgets.
void DefaultRun(benchmark::State& bench) {
    for (auto _ : bench) {
        // Fresh lists and a fresh state for each iteration keep output from piling up; building
        // and destroying them is part of the measured time.
        TextLineList listing, peak, save;
        ResultLists lists{listing, peak, save};
        CalcState s;
        ClearResults(lists);
        if (RunCalculation(s, DefaultParameterTexts, lists, {})) {
            std::abort();
        }
        benchmark::DoNotOptimize(save.Text().size());
    }
}
BENCHMARK(DefaultRun)->Unit(benchmark::kMicrosecond);

void LinearSweep(benchmark::State& bench, const ParameterTexts& texts) {
    // Runs before the timing loop, so the check costs nothing in the result.
    RequireSameOutput(texts);
    const CalcState start = StateFor(texts);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(LinearCurrents(start));
    }
}

// Makes no check of its own: LinearSweep is registered with the same texts and compares the
// outputs there.
void LiteralSweep(benchmark::State& bench, const ParameterTexts& texts) {
    const CalcState start = StateFor(texts);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(LiteralCurrents(start));
    }
}

// The default level at fine steps on one thread and on two, the exponentials evaluated ahead on
// the second; the two give the same points, as the first run checks.
void SweepOnThreads(benchmark::State& bench, const ParameterTexts& texts) {
    const CalcState start = StateFor(texts);
    const auto threads = static_cast<unsigned>(bench.range(0));
    const auto alone = CurrentsOnThreads(start, 1);
    const auto shared = CurrentsOnThreads(start, threads);
    if (alone.size() != shared.size() ||
        std::memcmp(alone.data(), shared.data(), alone.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "the sweep on %u threads differs from the one on one\n", threads);
        std::abort();
    }
    for (auto _ : bench) {
        benchmark::DoNotOptimize(CurrentsOnThreads(start, threads));
    }
}

BENCHMARK_CAPTURE(SweepOnThreads, h1e_4, Step1e4)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SweepOnThreads, h1e_5, Step1e5)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(LinearSweep, default_h0_1, DefaultParameterTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LiteralSweep, default_h0_1, DefaultParameterTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LinearSweep, fine_h0_01, FineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LiteralSweep, fine_h0_01, FineStep)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
