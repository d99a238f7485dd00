// vorn_benchmark_set: makes the search's benchmark set and finds each curve's reference optimum.
//   vorn_benchmark_set make FOLDER              the curves and set.json; a curve made again as it
//                                               was (the same truth, the same points) keeps its
//                                               reference, the others have none
//   vorn_benchmark_set reference FOLDER [N] [ONLY]
//                                               N random starts per curve (default 300) and a
//                                               start at the truth; the best optimum is stored.
//                                               ONLY: one curve's name, or "new" for the curves
//                                               without a reference
//   vorn_benchmark_set evaluate FOLDER [NAME]   Vorn's fit of each curve against its reference
//   vorn_benchmark_set measured DATA FILE [N] [ONLY]
//                                               the references of the measured curves in DATA
//                                               (each count 1-6, both objectives, exponential
//                                               and no background): N random starts (default
//                                               300) and Vorn's answer, each polished by the
//                                               test tree's own bounded solver, written to FILE.
//                                               ONLY: one curve's name
//   vorn_benchmark_set evaluate-measured DATA FILE
//                                               Vorn's fits against those references

#include "analysis/FitCurve.h"
#include "analysis/KineticParameters.h"
#include "analysis/SettingNames.h"
#include "analysis/SolverLog.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PeakWidth.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/benchmark/BenchmarkSet.h"
#include "tests/analysis/benchmark/MeasuredReferences.h"
#include "tests/analysis/benchmark/RecomputedObjective.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace vorn::analysis;
using namespace vorn::analysis::testing;

// Each call advances the generator, so the order of the calls is part of a curve's definition: one
// more draw in the middle changes whatever is drawn after it.
double Uniform(std::mt19937_64& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}

// Estimates the width of a first-order peak as 2.52 k Tm^2 / E. For Tm = 400 K and E = 1 eV that
// is about 35 K.
double Fwhm(const TrueLevel& level) {
    return 2.52 * level.tm * level.tm / (KelvinPerElectronvolt * level.e);
}

// The ranges from which Design draws one kind of curve.
struct Variant {
    const char* name;
    bool poisson;
    bool background;
    double closest, widest;             // spacing of neighbours, K
    double lowestX, highestX;           // E / (k Tm)
    double lowestHeight, highestHeight; // the tallest peak, nA or counts
};

// A variant's position goes into the seed in Make, so new ones belong at the end; inserting one
// earlier changes the curves of those after it.
const Variant Variants[] = {
    {"noiseless", false, false, 15, 30, 20, 45, 1, 20},
    {"close-noiseless", false, false, 10, 18, 30, 45, 1, 20},
    {"poisson-high", true, false, 12, 30, 20, 45, 2e4, 1e5},
    {"poisson-low", true, false, 12, 30, 20, 45, 300, 1000},
    {"poisson-background", true, true, 12, 30, 20, 45, 3000, 3e4},
};

PeakParameters ParametersOf(const TrueLevel& level) {
    return {level.tm, level.im, level.e, level.parameter, level.kinetics};
}

// The scale against which a kinetics' parameter is told: b - 1 (the distance from first order),
// the nearer end of alpha's range, R itself, the width itself.
double ParameterScale(const TrueLevel& level) {
    switch (level.kinetics) {
    case Kinetics::GeneralOrder:
        return level.parameter - 1;
    case Kinetics::MixedOrder:
        return std::min(level.parameter, 1 - level.parameter);
    default:
        break;
    }
    return level.parameter;
}

// Whether every level of a design can be told from its neighbours in a measurement of 500 points
// over [start, end]: the standard errors of E and Tm (from the Fisher information) stay below a
// tenth of E and of the level's FWHM (`widths`), and that of a kinetics' own parameter below half
// its scale (ParameterScale), with Gaussian noise of a thousandth of the tallest peak (curves
// without noise) or the counts' own Poisson noise. A design that fails is redrawn: no data of
// that kind could pin its levels down, and the optimum of such a curve fits its noise with peaks
// no physicist would report.
bool Resolvable(const std::vector<TrueLevel>& levels, bool poisson, double start, double end,
                const std::vector<double>& widths) {
    double tallest = 0;
    for (const TrueLevel& level : levels) {
        tallest = std::max(tallest, level.im);
    }
    std::vector<Eigen::Index> offsets;
    Eigen::Index size = 0;
    for (const TrueLevel& level : levels) {
        offsets.push_back(size);
        size += PeakBlockSize(level.kinetics);
    }
    const int points = 500;
    Eigen::MatrixXd j(points, size);
    for (int i = 0; i < points; ++i) {
        const double t = start + (end - start) * i / (points - 1);
        double mean = 0;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const PeakModel model(ParametersOf(levels[k]), start);
            double gradient[4] = {};
            mean += model.Evaluate(t, gradient);
            for (int q = 0; q < PeakBlockSize(levels[k].kinetics); ++q) {
                j(i, offsets[k] + q) = gradient[q];
            }
        }
        const double sigma = poisson ? std::sqrt(std::max(mean, 1.0)) : 1e-3 * tallest;
        j.row(i) /= sigma;
    }
    const Eigen::MatrixXd information = j.transpose() * j;
    const Eigen::MatrixXd covariance =
        information.ldlt().solve(Eigen::MatrixXd::Identity(size, size));
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const Eigen::Index at = offsets[k];
        const double tmSigma = std::sqrt(covariance(at + TmIndex, at + TmIndex));
        const double eSigma = std::sqrt(covariance(at + EIndex, at + EIndex));
        if (!(tmSigma < 0.1 * widths[k]) || !(eSigma < 0.1 * levels[k].e)) {
            return false;
        }
        if (levels[k].kinetics != Kinetics::FirstOrder) {
            const double pSigma = std::sqrt(covariance(at + KineticIndex, at + KineticIndex));
            if (!(pSigma < 0.5 * ParameterScale(levels[k]))) {
                return false;
            }
        }
    }
    return true;
}

// The first-order designs' measurement: from three FWHM below the first peak to 2.5 above the
// last.
bool Resolvable(const std::vector<TrueLevel>& levels, bool poisson) {
    std::vector<double> widths;
    for (const TrueLevel& level : levels) {
        widths.push_back(Fwhm(level));
    }
    return Resolvable(levels, poisson, levels.front().tm - 3 * Fwhm(levels.front()),
                      levels.back().tm + 2.5 * Fwhm(levels.back()), widths);
}

// Draws the levels again until Resolvable accepts them. The heating rate is drawn once and stays,
// and the height of the tallest peak changes only by the raise at the end of the loop.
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
                // The spacing is positive, so the levels come out sorted by Tm, as Resolvable,
                // Temperatures and the comparison in Evaluate expect.
                tm += Uniform(g, v.closest, v.widest);
            }
            const double x = Uniform(g, v.lowestX, v.highestX);
            // With x = 30 and Tm = 400 K the energy is about 1.03 eV. The limits take precedence
            // over the variant's range of E / (k Tm).
            const double e = std::clamp(x * tm / KelvinPerElectronvolt, 0.5, 2.5);
            c.truth.push_back({tm, tallest * Uniform(g, 0.25, 1.0), e});
        }
        // One peak, picked at random, gets the full height, so that the largest Im is exactly the
        // drawn value and not just close to it.
        c.truth[static_cast<std::size_t>(g() % peaks)].im = tallest;
        if (Resolvable(c.truth, c.poisson)) {
            return c;
        }
        // A height of 300 becomes 450 after 20 failed attempts and 675 after 40, so it can end
        // above the variant's highestHeight. Curves without noise are only redrawn, since their
        // assumed noise scales with the height.
        if (c.poisson && attempt % 20 == 0) {
            tallest *= 1.5;
        }
    }
}

// The curves of the other kinetics: for each, one peak and several overlapping ones, without
// noise and with Poisson counts (a few thousand at the tallest peak, unless the variant says
// otherwise). Tm from 350 to 500 K,
// E from 0.8 to 1.6 eV with E/kTm from 22 to 42 (frequency factors of about 1e8 to 1e17 s^-1),
// heated at 0.5 to 5 K/s; the kinetics' own parameter drawn from a range where measured peaks
// lie.
struct KineticsVariant {
    const char* name;
    Kinetics kinetics;
    double lowest, highest; // the range of the kinetics' parameter
    bool logarithmic;       // drawn evenly in its logarithm, else in itself
    int overlapping;        // the peak count of the overlapping curve
    // The counts at the tallest peak of the curves with Poisson noise.
    double fewestCounts = 2000, mostCounts = 5000;
};

const KineticsVariant KineticsVariants[] = {
    {"general", Kinetics::GeneralOrder, 1.2, 2.5, false, 3},
    {"mixed", Kinetics::MixedOrder, 0.1, 0.9, false, 3},
    // Retrapping weaker than recombination (between first and second order) and stronger.
    {"otor-weak", Kinetics::OneTrapOneCentre, 0.05, 0.8, true, 3},
    {"otor-strong", Kinetics::OneTrapOneCentre, 1.5, 10, true, 2},
    // Distributions broaden their peaks: two overlap as much as three single levels.
    {"gaussian", Kinetics::GaussianEnergies, 0.01, 0.08, false, 2},
    {"exponential", Kinetics::ExponentialEnergies, 0.01, 0.05, false, 2},
    // The corners where fits stopped short: orders near the top of the range at 1e5 counts; wide
    // distributions (their shapes far along the valley of spreads and energies that keep a
    // peak's width); weak retrapping at a thousand counts, whose likelihood has other maxima.
    {"general-high", Kinetics::GeneralOrder, 2.3, 2.8, false, 2, 5e4, 1e5},
    {"gaussian-wide", Kinetics::GaussianEnergies, 0.06, 0.1, false, 2},
    {"otor-few-counts", Kinetics::OneTrapOneCentre, 0.03, 0.08, true, 2, 700, 1500},
};

double Drawn(std::mt19937_64& g, double lowest, double highest, bool logarithmic) {
    return logarithmic ? std::exp(Uniform(g, std::log(lowest), std::log(highest)))
                       : Uniform(g, lowest, highest);
}

// The FWHM of a level of any kinetics, from its model, the heating begun far below.
double WidthOf(const TrueLevel& level) {
    if (level.kinetics == Kinetics::FirstOrder) {
        return Fwhm(level);
    }
    return FullWidthAtHalfHeight(ParametersOf(level), 0.5 * level.tm).value_or(Fwhm(level));
}

// Where the heating of levels of the other kinetics starts: three FWHM below the first peak, and
// lower still where a level would empty at once. The shallowest level that matters (E - 4 sigma_E
// of a Gaussian distribution, else E) must release less than 1e-3 of its charge over the first
// 5 K: c exp(-E'/kT0) 5 K < 1e-3, c the frequency over the heating rate.
double HeatingStart(const std::vector<TrueLevel>& levels) {
    double start = levels.front().tm - 3 * WidthOf(levels.front());
    for (const TrueLevel& level : levels) {
        const double shallowest =
            level.kinetics == Kinetics::GaussianEnergies ? level.e - 4 * level.parameter : level.e;
        const double logC = PeakModel(ParametersOf(level), 0.5 * level.tm).LogNuOverBeta();
        start = std::min(start, KelvinPerElectronvolt * shallowest / (logC + std::log(5 / 1e-3)));
    }
    return std::floor(start);
}

double HeatingEnd(const std::vector<TrueLevel>& levels) {
    return std::ceil(levels.back().tm + 2.5 * WidthOf(levels.back()));
}

BenchmarkCurve DesignOfKinetics(const KineticsVariant& v, int peaks, bool poisson,
                                std::mt19937_64& g) {
    BenchmarkCurve c;
    char name[64];
    std::snprintf(name, sizeof name, "%s-k%d-%s", v.name, peaks, poisson ? "poisson" : "noiseless");
    c.name = name;
    c.file = c.name + ".csv";
    c.peakCount = peaks;
    c.poisson = poisson;
    c.unit = poisson ? CurrentUnit::Counts : CurrentUnit::Nanoampere;
    c.heatingRate = 60 * std::exp(Uniform(g, std::log(0.5), std::log(5.0)));
    double tallest = poisson ? Uniform(g, v.fewestCounts, v.mostCounts) : Uniform(g, 1, 20);
    for (int attempt = 1;; ++attempt) {
        c.truth.clear();
        double tm = Uniform(g, 350, peaks == 1 ? 480 : 420);
        for (int k = 0; k < peaks; ++k) {
            if (k > 0) {
                // Neighbours 0.6 to 1.2 widths apart: overlapping, the valley between them shallow
                // or gone.
                tm += Uniform(g, 0.6, 1.2) * WidthOf(c.truth.back());
            }
            const double e = Uniform(g, std::max(0.8, 22 * tm / KelvinPerElectronvolt),
                                     std::min(1.6, 42 * tm / KelvinPerElectronvolt));
            const double parameter = Drawn(g, v.lowest, v.highest, v.logarithmic);
            c.truth.push_back({tm, tallest * Uniform(g, 0.3, 1.0), e, v.kinetics, parameter});
        }
        c.truth[static_cast<std::size_t>(g() % peaks)].im = tallest;
        if (c.truth.back().tm <= 500) {
            std::vector<double> widths;
            for (const TrueLevel& level : c.truth) {
                widths.push_back(WidthOf(level));
            }
            if (Resolvable(c.truth, c.poisson, HeatingStart(c.truth), HeatingEnd(c.truth),
                           widths)) {
                return c;
            }
        }
        if (c.poisson && attempt % 20 == 0) {
            tallest *= 1.5;
        }
    }
}

std::vector<double> Temperatures(const BenchmarkCurve& c, std::mt19937_64& g) {
    const bool first = CurveKinetics(c) == Kinetics::FirstOrder;
    const double start =
        first ? std::floor(c.truth.front().tm - 3 * Fwhm(c.truth.front())) : HeatingStart(c.truth);
    const double end = first ? std::ceil(c.truth.back().tm + 2.5 * Fwhm(c.truth.back()) +
                                         (c.background != Background::None ? 40 : 0))
                             : HeatingEnd(c.truth);
    const int points = static_cast<int>(Uniform(g, 200, 800));
    std::vector<double> t;
    for (int i = 0; i < points; ++i) {
        t.push_back(start + (end - start) * i / (points - 1));
    }
    return t;
}

std::string CurveText(const std::vector<double>& t, const std::vector<double>& y, bool counts) {
    std::ostringstream out;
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
    return out.str();
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

bool SameLevels(const std::vector<TrueLevel>& a, const std::vector<TrueLevel>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.tm == y.tm && x.im == y.im && x.e == y.e && x.kinetics == y.kinetics &&
               x.parameter == y.parameter;
    });
}

// Whether a curve is designed as one of the set's files has it: then, its points being the same
// too, the reference found for it still holds.
bool SameDesign(const BenchmarkCurve& a, const BenchmarkCurve& b) {
    return a.file == b.file && a.peakCount == b.peakCount && a.heatingRate == b.heatingRate &&
           a.unit == b.unit && a.poisson == b.poisson && a.background == b.background &&
           SameLevels(a.truth, b.truth) && a.trueBackground == b.trueBackground;
}

// Another set number makes another set of the same design (other random draws), to check that
// the search was not tuned to this one.
unsigned SetNumber() {
    const char* offset = std::getenv("VORN_BENCHMARK_SET");
    // Without the variable, or with text that is not a number, the set number is 0, the standard
    // set.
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
    for (std::size_t v = 0; v < std::size(KineticsVariants); ++v) {
        for (const int peaks : {1, KineticsVariants[v].overlapping}) {
            for (const bool poisson : {false, true}) {
                std::mt19937_64 g(100000 + 100 * v + 10 * static_cast<unsigned>(peaks) +
                                  (poisson ? 1 : 0) + SetNumber());
                set.push_back(DesignOfKinetics(KineticsVariants[v], peaks, poisson, g));
            }
        }
    }
    // A wide distribution of a low E (sigma_E 2.8 kT at Tm) without noise, whose fit from spreads
    // of 0.01 and 0.05 eV once stopped at E 0.63 and sigma_E 0.072 eV, far along the valley
    // short of its optimum.
    {
        BenchmarkCurve c;
        c.name = "gaussian-wide-low-e-noiseless";
        c.file = c.name + ".csv";
        c.peakCount = 1;
        c.unit = CurrentUnit::Nanoampere;
        c.heatingRate = 106;
        c.truth = {{392.5, 10, 0.802, Kinetics::GaussianEnergies, 0.095}};
        set.push_back(c);
    }
    // The set as the folder has it: a curve made again as it was keeps its reference.
    std::map<std::string, BenchmarkCurve> before;
    if (std::ifstream(folder + "/set.json")) {
        for (BenchmarkCurve& c : ReadBenchmarkSet(folder)) {
            before[c.name] = std::move(c);
        }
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
        const std::string path = folder + "/" + c.file;
        const std::string text = CurveText(t, y, c.poisson);
        const auto old = before.find(c.name);
        const bool kept =
            old != before.end() && SameDesign(old->second, c) && FileText(path) == text;
        if (kept) {
            c.referenceObjective = old->second.referenceObjective;
            c.referenceStarts = old->second.referenceStarts;
            c.referenceFoundBy = old->second.referenceFoundBy;
            c.referenceLevels = old->second.referenceLevels;
        } else {
            std::ofstream(path) << text;
        }
        std::printf("%-28s %d peaks, beta %.3g K/s, %zu points%s\n", c.name.c_str(), c.peakCount,
                    c.heatingRate / 60, t.size(), kept ? ", as it was" : "");
    }
    WriteBenchmarkSet(folder, set);
    return 0;
}

// The fit's parameters of a start: per peak (Tm, Im, E) scaled and the kinetics' own parameter
// anywhere in its box (evenly in its logarithm where the box spans decades), then the
// background's coordinates (a, y1, c).
std::vector<double> RandomStart(const FitData& data, int peaks, std::mt19937_64& g) {
    const auto own = KineticParameterOf(data.kinetics);
    std::vector<double> tms;
    for (int k = 0; k < peaks; ++k) {
        tms.push_back(Uniform(g, data.fitFrom, data.fitTo));
    }
    std::sort(tms.begin(), tms.end());
    std::vector<double> p;
    for (const double tm : tms) {
        const double e = std::clamp(Uniform(g, 15, 55) * tm / KelvinPerElectronvolt, 0.2, 4.5);
        p.insert(p.end(), {tm, Uniform(g, 0.05, 1.0), e});
        if (own) {
            p.push_back(Drawn(g, own->lowest, own->highest, own->highest > 100 * own->lowest));
        }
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
        if (level.kinetics != Kinetics::FirstOrder) {
            p.push_back(level.parameter);
        }
    }
    if (!c.trueBackground.empty()) {
        const double a = c.trueBackground[0], b = c.trueBackground[1], s = c.trueBackground[2];
        p.insert(p.end(), {a / data.scale, b * std::exp(data.fitTo / s) / data.scale, s});
    }
    return p;
}

// The curve as FitCurve hands it to the solver: a background of counts held at zero or above.
FitData DataOf(const std::string& folder, const BenchmarkCurve& c) {
    const MeasuredCurve curve = ReadBenchmarkCurve(folder, c);
    const FitSettings settings = BenchmarkSettings(c);
    FitData data = MakeFitData(BinnedPoints(curve), CurveKinetics(c), c.background,
                               ChooseLikelihood(curve.values, settings).likelihood, false);
    data.nonNegativeBackground =
        settings.unit == CurrentUnit::Counts &&
        std::none_of(curve.values.begin(), curve.values.end(), [](double y) { return y < 0; });
    return data;
}

int Reference(const std::string& folder, int starts, const std::string& only) {
    std::vector<BenchmarkCurve> set = ReadBenchmarkSet(folder);
    std::atomic<std::size_t> next{0};
    std::mutex print;
    auto work = [&] {
        for (std::size_t i; (i = next++) < set.size();) {
            BenchmarkCurve& c = set[i];
            if (only == "new" ? c.referenceObjective.has_value()
                              : !only.empty() && c.name != only) {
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
                Solution solution;
                try {
                    solution = SolveFrom(data, layout, start, {}, nullptr, 2000);
                } catch (const std::exception& e) {
                    // A model that cannot be evaluated somewhere on the solver's way: the start
                    // gives nothing; the failure is printed with the start, to reproduce it.
                    const std::lock_guard lock(print);
                    std::printf("%-28s start %d failed: %s\n  start:", c.name.c_str(), s + 1,
                                e.what());
                    for (const double value : start) {
                        std::printf(" %.17g", value);
                    }
                    std::printf("\n");
                    continue;
                }
                if (solution.usable && solution.cost < best.cost) {
                    best = solution;
                    foundBy = truth ? "truth" : "random start " + std::to_string(s + 1);
                }
            }
            if (!best.usable) {
                const std::lock_guard lock(print);
                std::printf("%-28s no start gave a usable solution\n", c.name.c_str());
                continue;
            }
            c.referenceObjective = NaturalObjective(data, best.cost);
            c.referenceStarts = starts + 1;
            c.referenceFoundBy = foundBy;
            c.referenceLevels.clear();
            for (const PeakParameters& peak : layout.Peaks(best.parameters)) {
                c.referenceLevels.push_back(
                    {peak.tm, peak.im * data.scale, peak.e, peak.kinetics, peak.parameter});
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
        // Judged on the objective the solver minimised, recomputed from the result.
        const double objective = ObjectiveOfResult(DataOf(folder, c), result);
        const double reference = c.referenceObjective.value_or(NAN);
        const double excess = (objective - reference) / reference;
        // The largest relative deviations from the truth of E and of the kinetics' parameter.
        double worstE = 0, worstParameter = 0;
        for (std::size_t k = 0; k < c.truth.size() && k < result.peaks.size(); ++k) {
            worstE = std::max(worstE, std::abs(result.peaks[k].e / c.truth[k].e - 1));
            if (result.peaks[k].parameter) {
                worstParameter =
                    std::max(worstParameter,
                             std::abs(*result.peaks[k].parameter / c.truth[k].parameter - 1));
            }
        }
        // A curve without noise fits to the rounding of its values: its objective is judged
        // against the sum of squares of the values times 1e-20 (relative 1e-10 per value).
        double energy = 0;
        for (const double y : curve.values) {
            energy += y * y;
        }
        const double floor = c.poisson ? 0 : 1e-20 * energy;
        const bool reached = objective <= reference * (1 + 1e-6) + floor;
        missed += !reached;
        if (!reached && std::getenv("VORN_SHOW_MISSES")) {
            std::printf("  vorn: ");
            for (const PeakResult& p : result.peaks) {
                std::printf(" (%.4f %.6g %.5f %.5g)", p.tm, p.im, p.e, p.parameter.value_or(NAN));
            }
            for (const auto& [name, levels] :
                 {std::pair{"ref:  ", &c.referenceLevels}, std::pair{"truth:", &c.truth}}) {
                std::printf("\n  %s", name);
                for (const TrueLevel& l : *levels) {
                    std::printf(" (%.4f %.6g %.5f %.5g)", l.tm, l.im, l.e,
                                l.kinetics == Kinetics::FirstOrder ? NAN : l.parameter);
                }
            }
            std::printf("\n");
        }
        std::printf("%-28s %s objective %.10g ref %.10g (%+.2e) worst E %.1e, parameter %.1e  "
                    "%.0f ms\n",
                    c.name.c_str(), reached ? "   " : "MISS", objective, reference, excess, worstE,
                    worstParameter, 1000 * seconds);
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
    if (command == "measured" && argc > 3) {
        return MakeMeasuredReferences(folder, argv[3], argc > 4 ? std::stoi(argv[4]) : 300,
                                      argc > 5 ? argv[5] : "");
    }
    if (command == "evaluate-measured" && argc > 3) {
        return EvaluateMeasuredReferences(folder, argv[3]);
    }
    std::fprintf(stderr, "usage: vorn_benchmark_set "
                         "make|reference|evaluate|measured|evaluate-measured FOLDER [...]\n");
    return 2;
}
