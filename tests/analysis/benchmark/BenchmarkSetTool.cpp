// vorn_benchmark_set: makes the search's benchmark set and finds each curve's reference optimum.
//   vorn_benchmark_set make FOLDER              the curves and set.json (truth only)
//   vorn_benchmark_set reference FOLDER [N]     N random starts per curve (default 300) and a
//                                               start at the truth; the best optimum is stored
//   vorn_benchmark_set evaluate FOLDER          Vorn's fit of each curve against its reference

#include "analysis/FitCurve.h"
#include "analysis/SolverLog.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/benchmark/BenchmarkSet.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace vorn::analysis;
using namespace vorn::analysis::testing;

double Uniform(std::mt19937_64& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}

double Fwhm(const TrueLevel& level) {
    return 2.52 * level.tm * level.tm / (KelvinPerElectronvolt * level.e);
}

struct Variant {
    const char* name;
    bool poisson;
    bool background;
    double closest, widest;             // spacing of neighbours, K
    double lowestX, highestX;           // E / (k Tm)
    double lowestHeight, highestHeight; // the tallest peak, nA or counts
};

const Variant Variants[] = {
    {"noiseless", false, false, 15, 30, 20, 45, 1, 20},
    {"close-noiseless", false, false, 10, 18, 30, 45, 1, 20},
    {"poisson-high", true, false, 12, 30, 20, 45, 2e4, 1e5},
    {"poisson-low", true, false, 12, 30, 20, 45, 300, 1000},
    {"poisson-background", true, true, 12, 30, 20, 45, 3000, 3e4},
};

// Whether every level of a design can be told from its neighbours in a measurement of 500 points
// over the curve's range: the standard errors of E and Tm (from the Fisher information) stay
// below a tenth of E and of the FWHM, with Gaussian noise of a thousandth of the tallest peak
// (curves without noise) or the counts' own Poisson noise. A design that fails is redrawn: no
// data of that kind could pin its levels down, and the optimum of such a curve fits its noise
// with peaks no physicist would report.
bool Resolvable(const std::vector<TrueLevel>& levels, bool poisson) {
    const double start = levels.front().tm - 3 * Fwhm(levels.front());
    const double end = levels.back().tm + 2.5 * Fwhm(levels.back());
    double tallest = 0;
    for (const TrueLevel& level : levels) {
        tallest = std::max(tallest, level.im);
    }
    const int points = 500;
    const Eigen::Index size = 3 * static_cast<Eigen::Index>(levels.size());
    Eigen::MatrixXd j(points, size);
    for (int i = 0; i < points; ++i) {
        const double t = start + (end - start) * i / (points - 1);
        double mean = 0;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const PeakModel model({levels[k].tm, levels[k].im, levels[k].e, 1}, start);
            double gradient[4] = {};
            mean += model.Evaluate(t, gradient);
            for (int q = 0; q < 3; ++q) {
                j(i, 3 * static_cast<Eigen::Index>(k) + q) = gradient[q];
            }
        }
        const double sigma = poisson ? std::sqrt(std::max(mean, 1.0)) : 1e-3 * tallest;
        j.row(i) /= sigma;
    }
    const Eigen::MatrixXd information = j.transpose() * j;
    const Eigen::MatrixXd covariance =
        information.ldlt().solve(Eigen::MatrixXd::Identity(size, size));
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const Eigen::Index at = 3 * static_cast<Eigen::Index>(k);
        const double tmSigma = std::sqrt(covariance(at + TmIndex, at + TmIndex));
        const double eSigma = std::sqrt(covariance(at + EIndex, at + EIndex));
        if (!(tmSigma < 0.1 * Fwhm(levels[k])) || !(eSigma < 0.1 * levels[k].e)) {
            return false;
        }
    }
    return true;
}

BenchmarkCurve Design(int peaks, const Variant& v, std::mt19937_64& g) {
    BenchmarkCurve c;
    // Printed, not concatenated: GCC 12 warns (wrongly, -Wrestrict) of "k" + std::string + ...
    char name[64];
    std::snprintf(name, sizeof name, "k%d-%s", peaks, v.name);
    c.name = name;
    c.file = c.name + ".csv";
    c.peakCount = peaks;
    c.poisson = v.poisson;
    c.unit = v.poisson ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
    c.background = v.background ? Background::Exponential : Background::None;
    // 0.1 to 10 K/s, evenly in its logarithm.
    c.heatingRate = 60 * std::exp(Uniform(g, std::log(0.1), std::log(10.0)));
    double tallest = Uniform(g, v.lowestHeight, v.highestHeight);
    // Counts too few for the design's peaks are raised until they suffice.
    for (int attempt = 1;; ++attempt) {
        c.truth.clear();
        double tm = Uniform(g, 280, 420);
        for (int k = 0; k < peaks; ++k) {
            if (k > 0) {
                tm += Uniform(g, v.closest, v.widest);
            }
            const double x = Uniform(g, v.lowestX, v.highestX);
            const double e = std::clamp(x * tm / KelvinPerElectronvolt, 0.5, 2.5);
            c.truth.push_back({tm, tallest * Uniform(g, 0.25, 1.0), e});
        }
        c.truth[static_cast<std::size_t>(g() % peaks)].im = tallest;
        if (Resolvable(c.truth, c.poisson)) {
            return c;
        }
        if (c.poisson && attempt % 20 == 0) {
            tallest *= 1.5;
        }
    }
}

std::vector<double> Temperatures(const BenchmarkCurve& c, std::mt19937_64& g) {
    const double start = std::floor(c.truth.front().tm - 3 * Fwhm(c.truth.front()));
    const double end = std::ceil(c.truth.back().tm + 2.5 * Fwhm(c.truth.back()) +
                                 (c.background != Background::None ? 40 : 0));
    const int points = static_cast<int>(Uniform(g, 200, 800));
    std::vector<double> t;
    for (int i = 0; i < points; ++i) {
        t.push_back(start + (end - start) * i / (points - 1));
    }
    return t;
}

void WriteCurve(const std::string& path, const std::vector<double>& t, const std::vector<double>& y,
                bool counts) {
    std::ofstream out(path);
    out << "temperature_K,value\n";
    char line[96];
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (counts) {
            std::snprintf(line, sizeof line, "%.17g,%.0f\n", t[i], y[i]);
        } else {
            std::snprintf(line, sizeof line, "%.17g,%.17g\n", t[i], y[i]);
        }
        out << line;
    }
}

// Another set number makes another set of the same design (other random draws), to check that
// the search was not tuned to this one.
unsigned SetNumber() {
    const char* offset = std::getenv("VORN_BENCHMARK_SET");
    return offset != nullptr ? static_cast<unsigned>(std::atoi(offset)) : 0;
}

int Make(const std::string& folder) {
    std::vector<BenchmarkCurve> set;
    for (int peaks = 1; peaks <= 9; ++peaks) {
        for (std::size_t v = 0; v < std::size(Variants); ++v) {
            std::mt19937_64 g(1000 * peaks + v + SetNumber());
            set.push_back(Design(peaks, Variants[v], g));
        }
    }
    // Four close peaks, E rising from 1.3 to 2.0 eV over 75 K, heated at 5 K/s.
    for (const bool poisson : {false, true}) {
        BenchmarkCurve c;
        c.name = poisson ? "four-close-fast-poisson" : "four-close-fast-noiseless";
        c.file = c.name + ".csv";
        c.peakCount = 4;
        c.poisson = poisson;
        c.unit = poisson ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
        c.heatingRate = 300;
        const double height = poisson ? 20000 : 10;
        c.truth = {{415, 0.8 * height, 1.3},
                   {440, height, 1.55},
                   {465, 0.6 * height, 1.8},
                   {490, 0.9 * height, 2.0}};
        set.push_back(c);
    }
    for (BenchmarkCurve& c : set) {
        std::mt19937_64 g(std::hash<std::string>{}(c.name) % 100000 + SetNumber());
        const std::vector<double> t = Temperatures(c, g);
        std::vector<double> y = ExactGlowCurve(c.truth, t, c.heatingRate / 60);
        if (c.background != Background::None) {
            const double tallest =
                std::max_element(c.truth.begin(), c.truth.end(), [](const auto& a, const auto& b) {
                    return a.im < b.im;
                })->im;
            const double span = t.back() - t.front();
            const double a = Uniform(g, 0.002, 0.02) * tallest;
            const double scale = Uniform(g, 0.06, 0.15) * span;
            const double b = Uniform(g, 0.3, 1.0) * tallest * std::exp(-t.back() / scale);
            c.trueBackground = {a, b, scale};
            for (std::size_t i = 0; i < t.size(); ++i) {
                y[i] += a + b * std::exp(t[i] / scale);
            }
        }
        if (c.poisson) {
            for (double& value : y) {
                value = static_cast<double>(std::poisson_distribution<long long>(value)(g));
            }
        }
        WriteCurve(folder + "/" + c.file, t, y, c.poisson);
        std::printf("%-28s %d peaks, beta %.3g K/s, %zu points\n", c.name.c_str(), c.peakCount,
                    c.heatingRate / 60, t.size());
    }
    WriteBenchmarkSet(folder, set);
    return 0;
}

// The fit's parameters of a start: per peak (Tm, Im, E) scaled, then the background's
// coordinates (a, y1, c).
std::vector<double> RandomStart(const FitData& data, int peaks, std::mt19937_64& g) {
    std::vector<double> tms;
    for (int k = 0; k < peaks; ++k) {
        tms.push_back(Uniform(g, data.fitFrom, data.fitTo));
    }
    std::sort(tms.begin(), tms.end());
    std::vector<double> p;
    for (const double tm : tms) {
        const double e = std::clamp(Uniform(g, 15, 55) * tm / KelvinPerElectronvolt, 0.2, 4.5);
        p.insert(p.end(), {tm, Uniform(g, 0.05, 1.0), e});
    }
    if (data.background == Background::Exponential) {
        const double span = data.fitTo - data.fitFrom;
        p.insert(p.end(), {Uniform(g, 0, 0.05), Uniform(g, 0, 1) * data.values.back(),
                           Uniform(g, 0.03, 0.5) * span});
    }
    return p;
}

std::vector<double> TruthStart(const FitData& data, const BenchmarkCurve& c) {
    std::vector<double> p;
    for (const TrueLevel& level : c.truth) {
        p.insert(p.end(), {level.tm, level.im / data.scale, level.e});
    }
    if (!c.trueBackground.empty()) {
        const double a = c.trueBackground[0], b = c.trueBackground[1], s = c.trueBackground[2];
        p.insert(p.end(), {a / data.scale, b * std::exp(data.fitTo / s) / data.scale, s});
    }
    return p;
}

FitData DataOf(const std::string& folder, const BenchmarkCurve& c) {
    const MeasuredCurve curve = ReadBenchmarkCurve(folder, c);
    const FitSettings settings = BenchmarkSettings(c);
    return MakeFitData(BinnedPoints(curve), Kinetics::FirstOrder, c.background,
                       ChooseLikelihood(curve.values, settings).likelihood, false);
}

int Reference(const std::string& folder, int starts, const std::string& only) {
    std::vector<BenchmarkCurve> set = ReadBenchmarkSet(folder);
    std::atomic<std::size_t> next{0};
    std::mutex print;
    auto work = [&] {
        for (std::size_t i; (i = next++) < set.size();) {
            BenchmarkCurve& c = set[i];
            if (!only.empty() && c.name != only) {
                continue;
            }
            const FitData data = DataOf(folder, c);
            const ModelLayout layout = LayoutOf(data, c.peakCount);
            std::mt19937_64 g(7 + i);
            Solution best;
            std::string foundBy;
            for (int s = 0; s <= starts; ++s) {
                const bool truth = s == starts;
                const std::vector<double> start =
                    truth ? TruthStart(data, c) : RandomStart(data, c.peakCount, g);
                const Solution solution = SolveFrom(data, layout, start, {}, nullptr, 2000);
                if (solution.usable && solution.cost < best.cost) {
                    best = solution;
                    foundBy = truth ? "truth" : "random start " + std::to_string(s + 1);
                }
            }
            c.referenceObjective = NaturalObjective(data, best.cost);
            c.referenceStarts = starts + 1;
            c.referenceFoundBy = foundBy;
            c.referenceLevels.clear();
            for (int k = 0; k < c.peakCount; ++k) {
                const double* block = &best.parameters[layout.PeakOffset(k)];
                c.referenceLevels.push_back(
                    {block[TmIndex], block[ImIndex] * data.scale, block[EIndex]});
            }
            std::sort(c.referenceLevels.begin(), c.referenceLevels.end(),
                      [](const auto& a, const auto& b) { return a.tm < b.tm; });
            const std::lock_guard lock(print);
            std::printf("%-28s objective %.12g (%s)\n", c.name.c_str(), *c.referenceObjective,
                        foundBy.c_str());
            std::fflush(stdout);
        }
    };
    std::thread other(work);
    work();
    other.join();
    WriteBenchmarkSet(folder, set);
    return 0;
}

int Evaluate(const std::string& folder, const std::string& only) {
    int missed = 0;
    double totalSeconds = 0;
    for (const BenchmarkCurve& c : ReadBenchmarkSet(folder)) {
        if (!only.empty() && c.name != only) {
            continue;
        }
        const MeasuredCurve curve = ReadBenchmarkCurve(folder, c);
        const auto begin = std::chrono::steady_clock::now();
        FitResult result;
        try {
            result = FitCurve(curve, BenchmarkSettings(c));
        } catch (const std::exception& e) {
            std::printf("%-28s FAIL %s\n", c.name.c_str(), e.what());
            ++missed;
            continue;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        totalSeconds += seconds;
        const double reference = c.referenceObjective.value_or(NAN);
        const double excess = (result.statistics.objective - reference) / reference;
        double worstE = 0;
        for (std::size_t k = 0; k < c.truth.size() && k < result.peaks.size(); ++k) {
            worstE = std::max(worstE, std::abs(result.peaks[k].e / c.truth[k].e - 1));
        }
        // A curve without noise fits to the rounding of its values: its objective is judged
        // against the sum of squares of the values times 1e-20 (relative 1e-10 per value).
        double energy = 0;
        for (const double y : curve.values) {
            energy += y * y;
        }
        const double floor = c.poisson ? 0 : 1e-20 * energy;
        const bool reached = result.statistics.objective <= reference * (1 + 1e-6) + floor;
        missed += !reached;
        if (!reached && std::getenv("VORN_SHOW_MISSES")) {
            std::printf("  vorn:");
            for (const PeakResult& p : result.peaks)
                std::printf(" (%.1f %.4g %.3f)", p.tm, p.im, p.e);
            std::printf("\n  ref: ");
            for (const TrueLevel& l : c.referenceLevels)
                std::printf(" (%.1f %.4g %.3f)", l.tm, l.im, l.e);
            std::printf("\n");
        }
        std::printf("%-28s %s objective %.10g ref %.10g (%+.2e) worst E %.1e  %.0f ms\n",
                    c.name.c_str(), reached ? "   " : "MISS", result.statistics.objective,
                    reference, excess, worstE, 1000 * seconds);
    }
    std::printf("missed %d, total %.2f s\n", missed, totalSeconds);
    return missed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QuietSolverLog();
    const std::string command = argc > 1 ? argv[1] : "";
    const std::string folder = argc > 2 ? argv[2] : "";
    if (command == "make" && !folder.empty()) {
        return Make(folder);
    }
    if (command == "reference" && !folder.empty()) {
        return Reference(folder, argc > 3 ? std::stoi(argv[3]) : 300, argc > 4 ? argv[4] : "");
    }
    if (command == "evaluate" && !folder.empty()) {
        return Evaluate(folder, argc > 3 ? argv[3] : "");
    }
    std::fprintf(stderr, "usage: vorn_benchmark_set make|reference|evaluate FOLDER [...]\n");
    return 2;
}
