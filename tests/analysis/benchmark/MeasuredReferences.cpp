/*
 * Finds the lowest objective known for each measured curve and setting, and measures Vorn's own
 * fit against it. Making the references sets up one Work per problem, then threads take starts
 * from a shared list: start 0 is Vorn's answer, the others are random, and each is polished into
 * its own slot. Once the threads are joined, a single thread picks the best solution of each
 * problem, polishes it further and writes the file. Evaluating reads that file back and refits
 * each entry. Solutions are held divided by the data's scale until ReferenceOf multiplies it back.
 */
#include "tests/analysis/benchmark/MeasuredReferences.h"

#include "analysis/FitCurve.h"
#include "analysis/fit/NonNegativeLeastSquares.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/benchmark/BoundedPolish.h"
#include "tests/analysis/benchmark/MeasuredSet.h"
#include "tests/analysis/benchmark/RecomputedObjective.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace vorn::analysis::testing {

namespace {

// Bounds both the making of the problems and the ordering of the tasks, so a count above it would
// get no tasks.
constexpr int HighestCount = 6;

// MakeMeasuredReferences fills this by position, so the order of the fields matters.
struct Problem {
    std::string curve;
    int peakCount = 0;
    Likelihood likelihood = Likelihood::LeastSquares;
    Background background = Background::None;
};

// One problem's data and what its starts found so far.
struct Work {
    Problem problem;
    MeasuredCurve curve;
    FitData data;
    // A placeholder with no peaks until LayoutOf gives the real one, which needs the data first.
    ModelLayout layout{0, Kinetics::FirstOrder, Background::None};
    // Guards the results below while the threads run; after the join they are read without it.
    std::mutex mutex;
    // Each start's polished solution (0: Vorn's answer), and the best of them.
    std::vector<PolishedSolution> polished;
    PolishedSolution best;
    // Stays -1 when no start is usable; 0 means Vorn's answer.
    int bestStart = -1;
    // Stays NaN when Vorn's fit throws, and the report then prints it so.
    double vornObjective = NAN;
};

// A start's random draws, from its problem and number alone: the same whichever problems are
// made.
std::uint64_t DrawStream(const Problem& p, int start) {
    // One decimal digit for each choice keeps the problems of a curve apart: 3 peaks with enum
    // values 1 and 0 give 310.
    const std::uint64_t kind = 100 * static_cast<std::uint64_t>(p.peakCount) +
                               10 * static_cast<std::uint64_t>(p.likelihood) +
                               static_cast<std::uint64_t>(p.background);
    // Keys one apart end up 1000003 apart, so their start numbers do not run into each other. The
    // unsigned product wraps around without harm. std::hash may differ between standard libraries,
    // and the draws with it.
    return (std::hash<std::string>{}(p.curve) ^ kind) * 1000003 + static_cast<std::uint64_t>(start);
}

// The lowest cost found, and of the starts that reach it to a rounding the first: the same
// whatever the order in which the threads finished.
void ChooseBest(Work& work) {
    // With no usable start this stays infinite, the second loop matches nothing, and best and
    // bestStart keep their initial values.
    double lowest = INFINITY;
    for (const PolishedSolution& p : work.polished) {
        if (p.usable) {
            lowest = std::min(lowest, p.cost);
        }
    }
    // Going up by index settles ties: with a lowest cost of 250 from start 7, a cost of
    // 250.0000000001 from start 0 is within the tolerance, so start 0 is chosen.
    for (std::size_t s = 0; s < work.polished.size(); ++s) {
        if (work.polished[s].usable && work.polished[s].cost <= lowest * (1 + 1e-12)) {
            work.best = work.polished[s];
            work.bestStart = static_cast<int>(s);
            return;
        }
    }
}

// The distribution is made anew for each call, so nothing but the generator carries state from one
// draw to the next.
double Uniform(std::mt19937_64& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}

// Tm anywhere in the data; E anywhere within its bounds for half the starts, for the others at
// E / kTm from 15 to 60, where measured peaks' widths lie; the exponential's scale anywhere in
// its bounds, evenly in its logarithm; the heights and the background's levels the best
// non-negative ones for those.
std::vector<double> RandomStart(const FitData& data, const ModelLayout& layout,
                                std::mt19937_64& g) {
    // Drawn once per start, so all peaks of a start take their E in the same way.
    const bool anywhere = g() % 2 == 0;
    std::vector<PeakParameters> peaks;
    for (int k = 0; k < layout.peakCount; ++k) {
        const double tm = Uniform(g, data.fitFrom, data.fitTo);
        // The ratio E / kTm is turned into eV: 30 at 450 K gives 30 * 450 / 11604.5, about 1.16
        // eV. The clamp keeps it within the bounds the other half of the starts draw from.
        const double e = anywhere ? Uniform(g, MinActivationEnergy, MaxActivationEnergy)
                                  : std::clamp(Uniform(g, 15, 60) * tm / KelvinPerElectronvolt,
                                               MinActivationEnergy, MaxActivationEnergy);
        // Height 1 makes each matrix column the peak's shape, so the solved coefficient is the
        // height itself.
        peaks.push_back({tm, 1, e, 1, Kinetics::FirstOrder});
    }
    // Sorted before the matrix is built, so that column k, solved height k and peak k belong
    // together.
    std::sort(peaks.begin(), peaks.end(),
              [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
    std::vector<double> background;
    if (data.background == Background::Exponential) {
        const auto bounds = BackgroundModel(data.background, data.fitFrom, data.fitTo).Bounds();
        // The two levels are placeholders until the solve. Drawing in the logarithm gives each
        // decade the same share: were the bounds 10 and 1000, half the draws would fall below 100.
        background = {0, 1, std::exp(Uniform(g, std::log(bounds[2][0]), std::log(bounds[2][1])))};
    }

    const Eigen::Index n = static_cast<Eigen::Index>(data.temperatures.size());
    // The peaks' columns come first, then the constant and the exponential; with 6 peaks that
    // makes 8 at most.
    const Eigen::Index columns =
        layout.peakCount + (data.background == Background::Exponential ? 2 : 0);
    Eigen::MatrixXd a(n, columns);
    for (int k = 0; k < layout.peakCount; ++k) {
        const PeakModel model(peaks[static_cast<std::size_t>(k)], data.heatingStart);
        for (Eigen::Index i = 0; i < n; ++i) {
            a(i, k) = model.Evaluate(data.temperatures[static_cast<std::size_t>(i)], nullptr);
        }
    }
    if (data.background == Background::Exponential) {
        for (Eigen::Index i = 0; i < n; ++i) {
            const double t = data.temperatures[static_cast<std::size_t>(i)];
            a(i, layout.peakCount) = 1;
            // Equals 1 at the end of the fitted range, so its coefficient is the exponential's
            // height there; one scale below the end it has fallen to 0.37.
            a(i, layout.peakCount + 1) = std::exp((t - data.fitTo) / background[2]);
        }
    }
    Eigen::VectorXd y(n), w(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        y(i) = data.values[static_cast<std::size_t>(i)];
        // Weights multiply residuals, so their squares enter the normal equations. Poisson
        // problems get least-squares heights here too; these are only where the polish starts.
        w(i) =
            data.weights[static_cast<std::size_t>(i)] * data.weights[static_cast<std::size_t>(i)];
    }
    const Eigen::MatrixXd gram = a.transpose() * w.asDiagonal() * a;
    const Eigen::VectorXd right = a.transpose() * w.asDiagonal() * y;
    // The flags are 1 for each column, so peaks and background levels are treated alike.
    const NonNegativeSolution heights =
        SolveNonNegative(gram, right, std::vector<char>(static_cast<std::size_t>(columns), 1));
    for (int k = 0; k < layout.peakCount; ++k) {
        peaks[static_cast<std::size_t>(k)].im = heights.x(k);
    }
    if (data.background == Background::Exponential) {
        // Same column order as in the matrix; background[2], the drawn scale, was held fixed in
        // the solve and stays as it is.
        background[0] = heights.x(layout.peakCount);
        background[1] = heights.x(layout.peakCount + 1);
    }
    return layout.Pack(peaks, background);
}

// Vorn's answer in the solver's coordinates.
std::vector<double> StartOfResult(const FitData& data, const ModelLayout& layout,
                                  const FitResult& result) {
    std::vector<PeakParameters> peaks;
    for (const PeakResult& peak : result.peaks) {
        // A result is in the curve's own units and the solver's heights are divided by the data's
        // scale: 5000 at a scale of 2000 becomes 2.5.
        peaks.push_back({peak.tm, peak.im / data.scale, peak.e, 1, Kinetics::FirstOrder});
    }
    std::vector<double> background = result.background.modelParameters;
    // Only the exponential's first two parameters are levels; the third is a temperature scale and
    // must not be divided.
    const std::size_t levels = data.background == Background::Exponential ? 2 : background.size();
    for (std::size_t j = 0; j < levels; ++j) {
        background[j] /= data.scale;
    }
    return layout.Pack(peaks, background);
}

// Needs a usable work.best, which the caller checks. The reverse of StartOfResult: heights and
// levels are multiplied by the scale again.
MeasuredReference ReferenceOf(const Work& work, int starts) {
    MeasuredReference r;
    r.curve = work.problem.curve;
    r.peakCount = work.problem.peakCount;
    r.likelihood = work.problem.likelihood;
    r.background = work.problem.background;
    // Vorn's own answer counts as a start.
    r.starts = starts + 1;
    r.foundBy = work.bestStart == 0 ? "vorn" : "random start " + std::to_string(work.bestStart);
    r.kktResidual = work.best.kktResidual;
    for (PeakParameters peak : work.layout.Peaks(work.best.parameters)) {
        peak.im *= work.data.scale;
        r.peaks.push_back(peak);
    }
    std::sort(r.peaks.begin(), r.peaks.end(),
              [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
    r.backgroundParameters = work.layout.BackgroundLevels(work.best.parameters);
    const std::size_t levels =
        work.data.background == Background::Exponential ? 2 : r.backgroundParameters.size();
    for (std::size_t j = 0; j < levels; ++j) {
        r.backgroundParameters[j] *= work.data.scale;
    }
    // Must come last, as it reads the peaks and background filled in above. It is recomputed from
    // the values that are stored, not taken from the polish's cost.
    r.objective = ObjectiveOfReference(work.data, r);
    return r;
}

} // namespace

// Without `only` there are 7 curves * 2 backgrounds * 2 likelihoods * 6 counts = 168 problems, so
// 100 random starts make 168 * 101 = 16968 tasks. The file holds just this run's problems: with
// `only` set, just that curve's.
int MakeMeasuredReferences(const std::string& dataFolder, const std::string& path, int starts,
                           const std::string& only) {
    std::vector<std::unique_ptr<Work>> works;
    for (const char* name : MeasuredCurveNames) {
        if (!only.empty() && only != name) {
            continue;
        }
        for (const Background background : {Background::Exponential, Background::None}) {
            for (const Likelihood likelihood : {Likelihood::LeastSquares, Likelihood::Poisson}) {
                for (int count = 1; count <= HighestCount; ++count) {
                    // Held by pointer because the mutex makes a Work immovable.
                    auto work = std::make_unique<Work>();
                    work->problem = {name, count, likelihood, background};
                    work->curve = ReadMeasured(dataFolder, name);
                    work->data = MeasuredFitData(work->curve,
                                                 MeasuredSettings(count, likelihood, background));
                    work->layout = LayoutOf(work->data, count);
                    // Sized before the threads start, so that each start can write to its own slot
                    // without the vector growing.
                    work->polished.resize(static_cast<std::size_t>(starts) + 1);
                    works.push_back(std::move(work));
                }
            }
        }
    }
    // Every start of every problem is one task; the most peaks first, the slowest.
    std::vector<std::pair<std::size_t, int>> tasks;
    // Long tasks left to the end would keep one core busy while the others wait.
    for (int count = HighestCount; count >= 1; --count) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            if (works[w]->problem.peakCount == count) {
                for (int s = 0; s <= starts; ++s) {
                    tasks.emplace_back(w, s);
                }
            }
        }
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    auto run = [&] {
        // The atomic increment gives each index to exactly one thread; a thread stops at its first
        // index past the end.
        for (std::size_t t; (t = next++) < tasks.size();) {
            Work& work = *works[tasks[t].first];
            const int s = tasks[t].second;
            std::vector<double> start;
            double vorn = NAN;
            try {
                if (s == 0) {
                    const FitResult result =
                        FitCurve(work.curve,
                                 MeasuredSettings(work.problem.peakCount, work.problem.likelihood,
                                                  work.problem.background));
                    vorn = ObjectiveOfResult(work.data, result);
                    start = StartOfResult(work.data, work.layout, result);
                } else {
                    std::mt19937_64 g(DrawStream(work.problem, s));
                    start = RandomStart(work.data, work.layout, g);
                }
            } catch (const std::exception& e) {
                // Vorn's fit failed: the other starts make the reference.
                std::printf("%s %d: start %d failed: %s\n", work.problem.curve.c_str(),
                            work.problem.peakCount, s, e.what());
                // The slot keeps its default value and `done` does not advance, so the progress
                // shown counts polished starts only.
                continue;
            }
            PolishedSolution polished = PolishWithinBounds(work.data, work.layout, start);
            // Taken only after the polish, so starts of the same problem run side by side and wait
            // just to store their results.
            const std::lock_guard lock(work.mutex);
            if (s == 0) {
                work.vornObjective = vorn;
            }
            work.polished[static_cast<std::size_t>(s)] = std::move(polished);
            const std::size_t finished = ++done;
            if (finished % 1000 == 0) {
                std::fprintf(stderr, "%zu of %zu starts\n", finished, tasks.size());
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread works too: 8 cores give 7 threads and this one. The
    // maximum covers hardware_concurrency returning 0 when it is unknown.
    for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back(run);
    }
    run();
    // All results must be in before ChooseBest reads them without the lock.
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::vector<MeasuredReference> references;
    for (const auto& work : works) {
        ChooseBest(*work);
        // A polish that crawled along a flat valley ends on its tolerance short of the optimum;
        // started again, with its damping and scaling afresh, it goes on.
        for (int again = 0; again < 5 && work->best.usable; ++again) {
            PolishedSolution more =
                PolishWithinBounds(work->data, work->layout, work->best.parameters);
            // Goes on only while the cost really falls. bestStart is left alone, so foundBy still
            // names the start that led here.
            if (!(more.usable && more.cost < work->best.cost * (1 - 1e-15))) {
                break;
            }
            work->best = std::move(more);
        }
        if (!work->best.usable) {
            std::printf("%s %d: no start gave a usable solution\n", work->problem.curve.c_str(),
                        work->problem.peakCount);
            // The problem gets no entry in the file; the others go on.
            continue;
        }
        const MeasuredReference r = ReferenceOf(*work, starts);
        // The last figure is Vorn's relative excess: 201 against a reference of 200 prints
        // +5.00e-03, and a negative one means Vorn's is lower.
        std::printf("%-11s %d %-13s %-11s reference %.12g (%s, KKT %.1e) vorn %.12g (%+.2e)\n",
                    r.curve.c_str(), r.peakCount,
                    r.likelihood == Likelihood::Poisson ? "poisson" : "least squares",
                    r.background == Background::None ? "none" : "exponential", r.objective,
                    r.foundBy.c_str(), r.kktResidual, work->vornObjective,
                    (work->vornObjective - r.objective) / r.objective);
        references.push_back(r);
    }
    WriteMeasuredReferences(path, references);
    return 0;
}

int EvaluateMeasuredReferences(const std::string& dataFolder, const std::string& path) {
    int missed = 0;
    for (const MeasuredReference& r : ReadMeasuredReferences(path)) {
        const MeasuredCurve curve = ReadMeasured(dataFolder, r.curve);
        const FitSettings settings = MeasuredSettings(r.peakCount, r.likelihood, r.background);
        const FitData data = MeasuredFitData(curve, settings);
        // Stays NaN if the fit throws; the comparison below is then false, so a failed fit counts
        // as a miss.
        double objective = NAN;
        try {
            objective = ObjectiveOfResult(data, FitCurve(curve, settings));
        } catch (const std::exception& e) {
            std::printf("%s %d: %s\n", r.curve.c_str(), r.peakCount, e.what());
        }
        const double excess = (objective - r.objective) / r.objective;
        // A reference of 500 is reached up to 500.0005, and by anything lower.
        const bool reached = objective <= r.objective * (1 + 1e-6);
        missed += !reached;
        std::printf("%-11s %d %-13s %-11s %s vorn %.12g ref %.12g (%+.2e)\n", r.curve.c_str(),
                    r.peakCount, r.likelihood == Likelihood::Poisson ? "poisson" : "least squares",
                    r.background == Background::None ? "none" : "exponential",
                    reached ? "    " : "MISS", objective, r.objective, excess);
    }
    std::printf("missed %d\n", missed);
    // One miss is enough for a failing exit code.
    return missed == 0 ? 0 : 1;
}

} // namespace vorn::analysis::testing
