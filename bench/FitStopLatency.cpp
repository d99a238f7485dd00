// How soon a fit ends once its observer asks it to stop: the time from the request to FitCurve's
// return (the window's Cancel and close wait that long). A curve of three first-order peaks with
// 0.5 % noise, fitted as vorn-cli fit does by default (automatic count and background), is
// stopped at several moments spread over the fit; the median and the largest latency are
// printed for each length.
//
// usage: vorn_fit_stop_latency [--robust] [--general] [POINTS...]   (default 1000000 2500000)

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/SolverLog.h"
#include "tests/analysis/SyntheticCurves.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vorn::analysis;
using Clock = std::chrono::steady_clock;

class StopFlag final : public FitObserver {
public:
    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
    void Request() { stop_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
};

// Asks nothing to stop; records the longest time between two questions (counting the fit's
// start and end as questions): a bound on the latency of a stop anywhere in the fit.
class GapRecorder final : public FitObserver {
public:
    bool StopRequested() override {
        Mark();
        return false;
    }
    void Mark() {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, Seconds(now - last_));
        last_ = now;
    }
    double Longest() const { return longest_; }

private:
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    Clock::time_point last_ = Clock::now();
    double longest_ = 0;
};

MeasuredCurve Curve(int points) {
    const std::vector<PeakParameters> peaks = {
        {380, 1.0, 1.0, 1}, {430, 0.6, 1.2, 1}, {500, 0.8, 1.4, 1}};
    MeasuredCurve curve = testing::ModelCurve(peaks, testing::EvenTemperatures(300, 600, points));
    std::mt19937 generator(7);
    testing::AddNoise(curve, 0.005, generator);
    return curve;
}

FitSettings settings;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The latency of a stop requested `delay` after the fit began; none when the fit ended first.
std::optional<double> StopLatency(const MeasuredCurve& curve, double delay) {
    StopFlag observer;
    auto fit = std::async(std::launch::async, [&] {
        try {
            FitCurve(curve, settings, &observer);
            return false;
        } catch (const EFitCancelled&) {
            return true;
        }
    });
    const Clock::time_point began = Clock::now();
    if (fit.wait_for(std::chrono::duration<double>(delay)) == std::future_status::ready) {
        std::printf("  the fit ended after %.3f s, before the stop\n",
                    Seconds(Clock::now() - began));
        fit.get();
        return std::nullopt;
    }
    const Clock::time_point requested = Clock::now();
    observer.Request();
    const bool cancelled = fit.get();
    const double latency = Seconds(Clock::now() - requested);
    if (!cancelled) {
        std::fprintf(stderr, "  the fit ended with a result %.3f s after the stop request\n",
                     latency);
    }
    return latency;
}

} // namespace

int main(int argc, char** argv) {
    QuietSolverLog();
    std::vector<int> lengths;
    settings.peakCount.reset();
    settings.background.reset();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--robust") {
            settings.robust = true;
        } else if (argument == "--general") {
            settings.kinetics = Kinetics::GeneralOrder;
        } else {
            lengths.push_back(std::atoi(argv[i]));
        }
    }
    if (lengths.empty()) {
        lengths = {1000000, 2500000};
    }
    // Moments in the preparation, the search's first counts, and deeper into it.
    const std::vector<double> delays = {0.05, 0.2, 0.5, 1, 2, 3, 5, 8, 12};
    for (const int points : lengths) {
        const MeasuredCurve curve = Curve(points);
        std::vector<double> latencies;
        {
            GapRecorder recorder;
            const Clock::time_point began = Clock::now();
            FitCurve(curve, settings, &recorder);
            recorder.Mark();
            std::printf("  %d points: whole fit %.3f s, longest time without a question %.3f s\n",
                        points, Seconds(Clock::now() - began), recorder.Longest());
        }
        for (const double delay : delays) {
            const auto latency = StopLatency(curve, delay);
            if (latency) {
                std::printf("  %d points, stop at %.2f s: %.3f s\n", points, delay, *latency);
                std::fflush(stdout);
                latencies.push_back(*latency);
            }
        }
        if (latencies.empty()) {
            std::printf("%d points: the fit ended before every stop request\n", points);
            continue;
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("%d points: stop latency median %.3f s, largest %.3f s over %zu stops\n",
                    points, latencies[latencies.size() / 2], latencies.back(), latencies.size());
        std::fflush(stdout);
    }
    return 0;
}
