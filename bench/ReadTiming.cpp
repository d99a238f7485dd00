// The reader of measured curves on a large file: the median time of reading it and the peak memory
// of the process that read it, per point, printed as
//
//   FILE: N points, median T ms over R reads, peak memory M MiB (B bytes per point)
//
// A read of a file of N points leaves behind its curve and nothing else, so the peak resident set
// after the first read is what reading costs (the libraries' own pages included).
//
//   vorn_read_timing FILE [RUNS]

#include "analysis/AnalysisError.h"
#include "analysis/ReadMeasuredCurve.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    using Clock = std::chrono::steady_clock;
    std::vector<double> milliseconds;
    std::size_t points = 0;
    double peakMiB = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            const Clock::time_point start = Clock::now();
            const vorn::analysis::MeasuredCurve curve =
                vorn::analysis::ReadMeasuredCurveFile(argv[1]);
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            points = curve.temperatures.size();
            if (run == 0) {
                struct rusage usage = {};
                getrusage(RUSAGE_SELF, &usage);
                peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
            }
        }
    } catch (const vorn::analysis::EAnalysisError& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%s: %zu points, median %.0f ms over %d reads, peak memory %.1f MiB "
                "(%.1f bytes per point)\n",
                argv[1], points, milliseconds[milliseconds.size() / 2], runs, peakMiB,
                peakMiB * 1048576.0 / static_cast<double>(points));
    return 0;
}
