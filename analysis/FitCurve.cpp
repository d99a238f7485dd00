#include "analysis/FitCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/BackgroundModel.h"
#include "analysis/DescribeSolution.h"
#include "analysis/FitStatistics.h"
#include "analysis/LeastSquares.h"
#include "analysis/Messages.h"
#include "analysis/StartValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>

namespace vorn::analysis {

namespace {

constexpr int PointsPerPeak = 3;
// The iterations of a fit that only places the next peak where its residual is largest.
constexpr int PlacingSolve = 20;
// The perturbed starts draw from one fixed random sequence per fit: the same curve and
// settings give the same starts, on any thread.
constexpr std::mt19937::result_type PerturbationSequence = 20240607;

std::string Shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

[[noreturn]] void Refuse(const std::string& message) {
    throw EAnalysisError(message);
}

int QuantityIndex(PeakQuantity quantity) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return TmIndex;
    case PeakQuantity::Im:
        return ImIndex;
    case PeakQuantity::E:
        return EIndex;
    case PeakQuantity::Order:
        return OrderIndex;
    }
    return EIndex;
}

const char* QuantityName(PeakQuantity quantity) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return "Tm";
    case PeakQuantity::Im:
        return "Im";
    case PeakQuantity::E:
        return "E";
    case PeakQuantity::Order:
        return "b";
    }
    return "";
}

double Positive(std::optional<double> given, std::optional<double> fromFile, double fallback,
                const char* message) {
    const double value = given ? *given : fromFile ? *fromFile : fallback;
    if (!(value > 0) || !std::isfinite(value)) {
        Refuse(message);
    }
    return value;
}

// A curve made by a caller rather than the reader gets the reader's checks on its points.
void CheckPoints(const MeasuredCurve& curve) {
    const std::size_t n = curve.temperatures.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = curve.temperatures[i];
        const double value = i < curve.values.size() ? curve.values[i] : NAN;
        std::string problem;
        if (!std::isfinite(t) || !std::isfinite(value)) {
            problem =
                messages::FillAll(messages::NotFinite, {Shortest(std::isfinite(t) ? value : t)});
        } else if (!(t > 0)) {
            problem = messages::FillAll(messages::TemperatureNotPositive, {Shortest(t)});
        } else if (i > 0 && !(t > curve.temperatures[i - 1])) {
            problem = messages::FillAll(messages::TemperatureNotIncreasing,
                                        {Shortest(t), Shortest(curve.temperatures[i - 1])});
        }
        if (!problem.empty()) {
            const std::int64_t line =
                i < curve.lines.size() ? curve.lines[i] : static_cast<std::int64_t>(i) + 1;
            Refuse(messages::FillAll(messages::FileLine,
                                     {curve.source, std::to_string(line), problem}));
        }
    }
}

// The range of peak counts to fit, after the checks that need the curve.
std::pair<int, int> CheckSettings(const MeasuredCurve& curve, const FitSettings& settings) {
    const int points = static_cast<int>(curve.temperatures.size());
    const double t0 = curve.temperatures.front();
    const double t1 = curve.temperatures.back();
    int lowest = 1;
    for (const FixedParameter& fixed : settings.fixed) {
        lowest = std::max(lowest, fixed.peak);
    }
    int highest = 0;
    if (settings.peakCount) {
        const int count = *settings.peakCount;
        if (count < 1 || count > MaxPeakCount) {
            Refuse(messages::PeakCountOutOfRange);
        }
        if (points < PointsPerPeak * count) {
            Refuse(messages::FillAll(messages::TooFewPoints,
                                     {std::to_string(points), std::to_string(count),
                                      std::to_string(PointsPerPeak * count)}));
        }
        if (settings.startTemperatures.size() > static_cast<std::size_t>(count)) {
            Refuse(messages::FillAll(
                messages::TooManyStarts,
                {std::to_string(settings.startTemperatures.size()), std::to_string(count)}));
        }
        lowest = std::max(lowest, 1);
        highest = count;
        if (lowest > count) {
            Refuse(messages::FillAll(messages::FixedPeakMissing,
                                     {std::to_string(lowest), std::to_string(count)}));
        }
        lowest = count;
    } else {
        if (settings.maxPeaks < 1 || settings.maxPeaks > MaxPeakCount) {
            Refuse(messages::PeakCountOutOfRange);
        }
        highest = std::min(settings.maxPeaks, points / PointsPerPeak);
        if (highest < 1) {
            Refuse(messages::FillAll(messages::TooFewPoints,
                                     {std::to_string(points), "1", std::to_string(PointsPerPeak)}));
        }
        if (lowest > highest) {
            Refuse(messages::FillAll(messages::FixedPeakMissing,
                                     {std::to_string(lowest), std::to_string(highest)}));
        }
    }
    for (const double start : settings.startTemperatures) {
        if (!(start >= t0 && start <= t1)) {
            Refuse(messages::FillAll(messages::StartOutsideData,
                                     {Shortest(start), Shortest(t0), Shortest(t1)}));
        }
    }
    for (const FixedParameter& fixed : settings.fixed) {
        double lo = 0, hi = std::numeric_limits<double>::infinity();
        switch (fixed.quantity) {
        case PeakQuantity::Tm:
            lo = t0, hi = t1;
            break;
        case PeakQuantity::Im:
            break;
        case PeakQuantity::E:
            lo = MinActivationEnergy, hi = MaxActivationEnergy;
            break;
        case PeakQuantity::Order:
            if (settings.kinetics != Kinetics::GeneralOrder) {
                Refuse(messages::OrderFixedInFirstOrder);
            }
            lo = MinGeneralOrder, hi = MaxGeneralOrder;
            break;
        }
        if (fixed.peak < 1) {
            Refuse(messages::FillAll(messages::FixedPeakMissing,
                                     {std::to_string(fixed.peak), std::to_string(highest)}));
        }
        if (!(fixed.value >= lo && fixed.value <= hi)) {
            Refuse(messages::FillAll(messages::FixedValueOutOfRange,
                                     {std::to_string(fixed.peak), QuantityName(fixed.quantity),
                                      Shortest(fixed.value), Shortest(lo), Shortest(hi)}));
        }
    }
    return {lowest, highest};
}

// The noise of a curve from its second differences, which a smooth signal hardly has:
// sigma = 1.4826 median|y[i-1] - 2 y[i] + y[i+1]| / sqrt(6).
double NoiseLevel(const std::vector<double>& y) {
    std::vector<double> differences;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        differences.push_back(std::abs(y[i - 1] - 2 * y[i] + y[i + 1]));
    }
    if (differences.empty()) {
        return 0;
    }
    auto middle = differences.begin() + differences.size() / 2;
    std::nth_element(differences.begin(), middle, differences.end());
    return 1.4826 * *middle / std::sqrt(6.0);
}

FitData MakeFitData(const MeasuredCurve& curve, const FitSettings& settings) {
    FitData data;
    data.temperatures = curve.temperatures;
    data.t0 = curve.temperatures.front();
    data.t1 = curve.temperatures.back();
    data.kinetics = settings.kinetics;
    data.background = settings.background;
    data.robust = settings.robust;
    data.scale = *std::max_element(curve.values.begin(), curve.values.end());
    if (!(data.scale > 0)) {
        Refuse(messages::NoPositiveValues);
    }
    std::vector<double> weighted;
    for (const double value : curve.values) {
        data.values.push_back(value / data.scale);
        // Plain residuals in the scaled unit; Poisson-weighted ones in standard deviations of
        // the counts, (y - fit) / sqrt(y), which the scale carries back to counts.
        data.weights.push_back(settings.weights == Weighting::Poisson
                                   ? std::sqrt(PointWeight(value, settings.weights)) * data.scale
                                   : 1.0);
        weighted.push_back(data.values.back() * data.weights.back());
    }
    // The soft-L1 loss treats residuals beyond about twice the noise as outliers.
    data.robustScale = std::max(2 * NoiseLevel(weighted), 1e-9);
    return data;
}

class PeakSearch {
public:
    PeakSearch(const FitData& data, const FitSettings& settings, FitObserver* observer)
        : data_(data), settings_(settings), observer_(observer), shape_(AnalyseShape(data)),
          generator_(PerturbationSequence) {
        for (const double t : settings.startTemperatures) {
            ranked_.push_back(StartAtTemperature(data, shape_, t));
        }
        std::stable_sort(
            ranked_.begin(), ranked_.end(),
            [](const PeakParameters& a, const PeakParameters& b) { return a.im > b.im; });
        for (const PeakParameters& candidate : shape_.candidates) {
            const bool taken = std::any_of(ranked_.begin(), ranked_.end(), [&](const auto& given) {
                return std::abs(given.tm - candidate.tm) <
                       0.5 * 1.26 * given.tm * given.tm / (KelvinPerElectronvolt * given.e);
            });
            if (!taken) {
                ranked_.push_back(candidate);
            }
        }
    }

    const CurveShape& Shape() const { return shape_; }

    struct CountFit {
        int peakCount = 0;
        Solution solution;
        std::vector<FixedSlot> fixed;
        // The start found from the curve's shape, which the perturbed starts move.
        std::vector<PeakParameters> start;
        std::vector<double> backgroundStart;
    };

    // The best fit with `count` peaks from the start found in the curve's shape and from the fit
    // with one peak fewer plus a peak at its largest residual.
    CountFit Fit(int count, int countIndex, int countTotal, const CountFit* previous) {
        progress_ = {count, countIndex, countTotal, 0};
        const ModelLayout layout(data_, count);
        const bool hasPrevious = previous != nullptr && previous->peakCount == count - 1;
        CountFit best;
        best.peakCount = count;
        best.fixed = FixedSlots(layout);
        best.backgroundStart = shape_.backgroundParameters;
        best.start.assign(ranked_.begin(),
                          ranked_.begin() + std::min<std::size_t>(count, ranked_.size()));
        // When the shape shows too few peaks, the fit with one fewer is the better base.
        const bool chainedStart =
            best.start.size() < static_cast<std::size_t>(count) && hasPrevious;
        if (chainedStart) {
            const ModelLayout fewer(data_, count - 1);
            best.start = PeaksOf(previous->solution, fewer);
            best.backgroundStart = BackgroundOf(previous->solution, fewer);
        }
        FillByResidual(best.start, best.backgroundStart, count, chainedStart);
        Consider(best, best.start, best.backgroundStart);
        // A start of another shape: the fit with one peak fewer (given, or fitted here from the
        // strongest candidates) plus a peak where its residual is largest. It finds the peak
        // a strong neighbour hides, where the shape's own candidates may have gone elsewhere.
        // (Where the shape alone showed too few peaks, the first start was grown this way.)
        const bool fromCandidates = ranked_.size() >= static_cast<std::size_t>(count);
        if (count > 1 && !chainedStart && (hasPrevious || fromCandidates)) {
            std::vector<PeakParameters> grown;
            std::vector<double> background = shape_.backgroundParameters;
            if (hasPrevious) {
                const ModelLayout fewer(data_, count - 1);
                grown = PeaksOf(previous->solution, fewer);
                background = BackgroundOf(previous->solution, fewer);
            } else {
                grown.assign(ranked_.begin(), ranked_.begin() + (count - 1));
            }
            FillByResidual(grown, background, count, hasPrevious);
            Consider(best, grown, background);
        }
        if (!best.solution.usable) {
            Refuse(messages::FillAll(messages::FitFailed, {"no usable solution"}));
        }
        return best;
    }

    // Tries the perturbed starts of a count's fit and keeps the best solution.
    void Perturb(CountFit& fit, int countIndex, int countTotal) {
        progress_ = {fit.peakCount, countIndex, countTotal, progress_.startIndex};
        for (int i = 0; i < settings_.perturbedStarts; ++i) {
            Consider(fit, PerturbedStart(fit.start, data_, generator_), fit.backgroundStart);
        }
    }

private:
    void Consider(CountFit& best, const std::vector<PeakParameters>& peaks,
                  const std::vector<double>& background) {
        Solution s =
            Solve(ModelLayout(data_, best.peakCount), Flatten(peaks, background), best.fixed);
        if (s.usable && s.cost < best.solution.cost) {
            best.solution = std::move(s);
        }
    }

    // Adds peaks where the residual of the fit so far is largest until there are `count`,
    // fitting after each addition but the last. `solved` says the peaks given are already a
    // solution (the fit with one peak fewer), which needs no second solve.
    void FillByResidual(std::vector<PeakParameters>& peaks, std::vector<double>& background,
                        int count, bool solved = false) {
        while (static_cast<int>(peaks.size()) < count) {
            const ModelLayout layout(data_, static_cast<int>(peaks.size()));
            std::vector<double> parameters = Flatten(peaks, background);
            if (!peaks.empty() && !solved) {
                // Only to place the next peak: a rough fit will do.
                const Solution s = Solve(layout, parameters, {}, PlacingSolve);
                if (s.usable) {
                    parameters = s.parameters;
                    peaks = PeaksOf(s, layout);
                    background = BackgroundOf(s, layout);
                }
            }
            solved = false;
            const std::vector<double> model = ModelValues(data_, layout, parameters);
            const auto added = PeakAtLargestResidual(data_, shape_, model, peaks);
            // A model that leaves no residual above it still gets its peak: beside the
            // strongest, to be moved by the fit.
            peaks.push_back(
                added ? *added
                      : PeakParameters{
                            std::min(data_.t1, peaks.empty() ? data_.t0 : peaks.front().tm * 1.05),
                            0.05, peaks.empty() ? 1.0 : peaks.front().e, 1});
        }
        std::sort(peaks.begin(), peaks.end(),
                  [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
    }

    std::vector<FixedSlot> FixedSlots(const ModelLayout& layout) const {
        std::vector<FixedSlot> slots;
        for (const FixedParameter& fixed : settings_.fixed) {
            if (fixed.peak > layout.peakCount) {
                continue;
            }
            const double value =
                fixed.quantity == PeakQuantity::Im ? fixed.value / data_.scale : fixed.value;
            slots.push_back(
                {layout.PeakOffset(fixed.peak - 1) + QuantityIndex(fixed.quantity), value});
        }
        return slots;
    }

    std::vector<double> Flatten(const std::vector<PeakParameters>& peaks,
                                const std::vector<double>& background) const {
        std::vector<double> flat;
        for (const PeakParameters& peak : peaks) {
            flat.insert(flat.end(), {peak.tm, peak.im, peak.e});
            if (data_.kinetics == Kinetics::GeneralOrder) {
                // A start between first and second order.
                flat.push_back(peak.order > 1 ? peak.order : 1.5);
            }
        }
        flat.insert(flat.end(), background.begin(), background.end());
        return flat;
    }

    std::vector<PeakParameters> PeaksOf(const Solution& s, const ModelLayout& layout) const {
        std::vector<PeakParameters> peaks;
        for (int k = 0; k < layout.peakCount; ++k) {
            const double* block = &s.parameters[layout.PeakOffset(k)];
            peaks.push_back({block[TmIndex], block[ImIndex], block[EIndex],
                             layout.peakSize > 3 ? block[OrderIndex] : 1.0});
        }
        return peaks;
    }

    std::vector<double> BackgroundOf(const Solution& s, const ModelLayout& layout) const {
        return {s.parameters.begin() + layout.BackgroundOffset(), s.parameters.end()};
    }

    Solution Solve(const ModelLayout& layout, std::vector<double> start,
                   const std::vector<FixedSlot>& fixed, int maxIterations = FullSolve) {
        if (observer_ != nullptr) {
            if (observer_->StopRequested()) {
                throw EFitCancelled();
            }
            ++progress_.startIndex;
            observer_->StartBegun(progress_);
        }
        return SolveFrom(data_, layout, std::move(start), fixed, observer_, maxIterations);
    }

    const FitData& data_;
    const FitSettings& settings_;
    FitObserver* observer_;
    CurveShape shape_;
    std::mt19937 generator_;
    std::vector<PeakParameters> ranked_;
    FitProgress progress_;
};

} // namespace

FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    if (curve.temperatures.size() < static_cast<std::size_t>(PointsPerPeak)) {
        Refuse(messages::FillAll(messages::TooFewPoints, {std::to_string(curve.temperatures.size()),
                                                          "1", std::to_string(PointsPerPeak)}));
    }
    CheckPoints(curve);
    const double heatingRate = Positive(settings.heatingRate, curve.heatingRate, DefaultHeatingRate,
                                        messages::HeatingRateNotPositive);
    const double area = Positive(settings.area, curve.area, DefaultArea, messages::AreaNotPositive);
    const auto [lowest, highest] = CheckSettings(curve, settings);
    const FitData data = MakeFitData(curve, settings);
    PeakSearch search(data, settings, observer);

    auto context = [&](const ModelLayout& layout, const std::vector<FixedSlot>& fixed) {
        return SolutionContext{data,          layout,           fixed,
                               curve.values,  heatingRate,      area,
                               settings.unit, settings.weights, search.Shape().halfWidth};
    };

    std::vector<PeakSearch::CountFit> fits;
    std::vector<CountTried> tried;
    const int total = highest - lowest + 1;
    for (int count = lowest; count <= highest; ++count) {
        const PeakSearch::CountFit* previous = fits.empty() ? nullptr : &fits.back();
        fits.push_back(search.Fit(count, count - lowest + 1, total, previous));
        const ModelLayout layout(data, count);
        tried.push_back(
            {count, SolutionStatistics(context(layout, fits.back().fixed), fits.back().solution)});
    }
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < tried.size(); ++i) {
        if (tried[i].statistics.bic < tried[chosen].statistics.bic) {
            chosen = i;
        }
    }
    // The perturbed starts go to the chosen count only: they rarely change which count wins,
    // and they would multiply the time of an automatic fit.
    search.Perturb(fits[chosen], static_cast<int>(chosen) + 1, total);
    const ModelLayout layout(data, fits[chosen].peakCount);
    tried[chosen].statistics =
        SolutionStatistics(context(layout, fits[chosen].fixed), fits[chosen].solution);
    FitResult result = DescribeSolution(context(layout, fits[chosen].fixed), fits[chosen].solution);
    if (!settings.peakCount) {
        result.countsTried = std::move(tried);
    }
    return result;
}

} // namespace vorn::analysis
