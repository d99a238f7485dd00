#include "analysis/SeriesFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/ReportParts.h"
#include "analysis/fit/FitProblem.h"
#include "analysis/fit/ForEachOnThreads.h"
#include "analysis/fit/GlobalFit.h"
#include "analysis/fit/HeatingRateLine.h"
#include "analysis/fit/IsothermalFit.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/fit/TstopLevels.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>

namespace vorn::analysis {

namespace {

constexpr int LeastHeatingRates = 3;
// A curve whose FOM exceeds the others' median by this factor and this many percentage points
// is one the shared levels do not describe.
constexpr double FomFactor = 2;
constexpr double FomMargin = 1;

// Each curve's fit asks the series' observer whether to stop.
class CurveObserver final : public FitObserver {
public:
    CurveObserver(SeriesObserver* series, std::mutex& told) : series_(series), told_(told) {}
    bool StopRequested() override {
        const std::lock_guard lock(told_);
        return series_ != nullptr && series_->StopRequested();
    }

private:
    SeriesObserver* series_;
    std::mutex& told_;
};

// No infinity or NaN in a message: a value without a number is "-", as in the reports.
std::string Text(double value) {
    return TextNumber(value, "%.3g");
}

// The first failure in the order of the curves, its message naming the curve.
[[noreturn]] void Rethrow(const std::exception_ptr& error, const std::string& name) {
    try {
        std::rethrow_exception(error);
    } catch (const ESettingsError& e) {
        throw ESettingsError(messages::FillAll(messages::CurveOfSeries, {name, e.Message()}));
    } catch (const EFitCancelled&) {
        throw;
    } catch (const EAnalysisError& e) {
        throw EAnalysisError(messages::FillAll(messages::CurveOfSeries, {name, e.Message()}));
    }
}

FitSettings SettingsOf(const SeriesCurve& curve, const FitSettings& settings);

std::vector<FitResult> FitEach(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                               SeriesObserver* observer) {
    const std::size_t n = curves.size();
    std::vector<FitResult> fits(n);
    std::vector<std::exception_ptr> errors(n);
    std::size_t done = 0;
    std::mutex told;
    ForEachOnThreads(n, [&](std::size_t i) {
        const FitSettings own = SettingsOf(curves[i], settings);
        CurveObserver stop(observer, told);
        try {
            fits[i] = FitCurve(curves[i].curve, own, &stop);
        } catch (...) {
            errors[i] = std::current_exception();
        }
        // One at a time and in order: the count and the call under one lock.
        const std::lock_guard lock(told);
        if (observer != nullptr) {
            observer->CurveDone(++done, n);
        }
    });
    for (std::size_t i = 0; i < n; ++i) {
        if (errors[i]) {
            Rethrow(errors[i], curves[i].name);
        }
    }
    return fits;
}

void RequireEqualCounts(const std::vector<SeriesCurve>& curves,
                        const std::vector<FitResult>& fits) {
    std::string counts;
    bool equal = true;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        counts += (i > 0 ? ", " : "") + curves[i].name + " " + std::to_string(fits[i].peaks.size());
        equal = equal && fits[i].peaks.size() == fits.front().peaks.size();
    }
    if (!equal) {
        throw ESettingsError(messages::FillAll(messages::PeakCountsDiffer, {counts}));
    }
}

HeatingRatePoint PointOf(const std::string& curve, const FitResult& fit, std::size_t peak) {
    const PeakResult& p = fit.peaks[peak];
    HeatingRatePoint point;
    point.curve = curve;
    point.heatingRate = fit.heatingRate;
    point.tm = p.tm;
    point.tmSigma = p.tmSigma;
    point.inverseTm = 1 / p.tm;
    point.logTm2OverBeta = std::log(p.tm * p.tm / (PerSecond(fit.heatingRate)));
    return point;
}

std::vector<SharedPeak> HeatingRatePeaks(const std::vector<SeriesCurve>& curves,
                                         const std::vector<FitResult>& fits,
                                         std::vector<FitWarning>& warnings) {
    std::set<double> rates;
    for (const FitResult& f : fits) {
        rates.insert(f.heatingRate);
    }
    if (static_cast<int>(rates.size()) < LeastHeatingRates) {
        throw ESettingsError(
            messages::FillAll(messages::TooFewHeatingRates, {std::to_string(rates.size())}));
    }
    std::vector<SharedPeak> peaks;
    for (std::size_t k = 0; k < fits.front().peaks.size(); ++k) {
        SharedPeak peak;
        peak.peak = static_cast<int>(k) + 1;
        peak.kinetics = fits.front().peaks[k].kinetics;
        for (std::size_t c = 0; c < fits.size(); ++c) {
            peak.points.push_back(PointOf(curves[c].name, fits[c], k));
        }
        const HeatingRateLineFit line = FitHeatingRateLine(peak.points);
        // ln(Tm^2/beta) = (E/k)(1/Tm) + ln(E/(k nu)).
        peak.e = line.slope / KelvinPerElectronvolt;
        peak.eSigma = std::sqrt(line.slopeVariance) / KelvinPerElectronvolt;
        peak.nu = line.slope * std::exp(-line.intercept);
        const double byIntercept = -peak.nu;
        const double bySlope = std::exp(-line.intercept);
        const double variance = bySlope * bySlope * line.slopeVariance +
                                byIntercept * byIntercept * line.interceptVariance +
                                2 * bySlope * byIntercept * line.covariance;
        if (variance >= 0) {
            peak.nuSigma = std::sqrt(variance);
        }
        peak.r2 = line.r2;
        peak.lineChi2Reduced = line.chi2Reduced;
        if (line.notStraight) {
            warnings.push_back(
                {peak.peak, WarningCode::LineNotStraight,
                 messages::FillAll(messages::LineNotStraightWarning,
                                   {std::to_string(peak.peak), Text(line.chi2Reduced)})});
        }
        peaks.push_back(std::move(peak));
    }
    return peaks;
}

// A curve's settings in a series: its own heating rate and area where it has them.
FitSettings SettingsOf(const SeriesCurve& curve, const FitSettings& settings) {
    FitSettings own = settings;
    if (curve.heatingRate) {
        own.heatingRate = curve.heatingRate;
    }
    if (curve.area) {
        own.area = curve.area;
    }
    return own;
}

// A curve of the fit of all at once, from the same fit problem its own fit read: its points,
// sign, loss and held values, in the objective and background its own fit chose.
GlobalCurve GlobalCurveOf(const SeriesCurve& curve, const FitResult& fit,
                          const FitSettings& settings, const std::vector<Kinetics>& kinetics) {
    const FitProblem problem = BuildFitProblem(curve.curve, SettingsOf(curve, settings));
    GlobalCurve c;
    c.data = problem.DataFor(kinetics.front(), fit.background.kind, fit.likelihood);
    // The shared levels are fitted as the curves' own were given them; the frequency of an
    // automatic count's peaks was held in those fits already.
    c.data.frequencyRange.reset();
    c.data.peakKinetics = kinetics;
    c.measured = problem.points.values;
    c.multiplicity = problem.points.multiplicity;
    c.heatingRate = fit.heatingRate;
    c.area = fit.area;
    c.unit = fit.unit;
    c.largestValue = problem.largestValue;
    c.own = fit;
    c.fixed = problem.settings.fixed;
    return c;
}

// Isothermal curves with one level shared, in the kinetics of the settings (first order unless
// given).
SeriesResult FitIsothermalSeries(const std::vector<SeriesCurve>& curves,
                                 const FitSettings& settings) {
    std::vector<IsothermalCurve> isothermal;
    for (const SeriesCurve& c : curves) {
        IsothermalCurve curve;
        curve.times = c.curve.temperatures;
        curve.values = c.curve.values;
        curve.temperature = *c.isoTemperature;
        curve.counts = UnitOfFit(c.curve, settings) == CurrentUnit::Counts;
        isothermal.push_back(std::move(curve));
    }
    for (const IsothermalCurve& c : isothermal) {
        if (c.counts != isothermal.front().counts) {
            throw ESettingsError(messages::IsothermalMixedWithGlowCurves);
        }
    }
    const Kinetics kinetics =
        settings.peakKinetics.empty() ? settings.kinetics : settings.peakKinetics.front();
    IsothermalSolution solution;
    try {
        solution = FitIsothermal(isothermal, kinetics);
    } catch (const EAnalysisError&) {
        throw;
    } catch (const std::exception&) {
        throw EAnalysisError(messages::IsothermalNotFitted);
    }
    SeriesResult result;
    result.method = SeriesMethod::Global;
    result.peaks.push_back(solution.level);
    for (std::size_t j = 0; j < curves.size(); ++j) {
        const IsothermalCurveFit& fit = solution.curves[j];
        result.isothermal.push_back({curves[j].name, isothermal[j].temperature, fit.n0, fit.n0Sigma,
                                     fit.objective, fit.points});
    }
    result.isothermalObjective = solution.objective;
    result.isothermalDispersion = solution.dispersion;
    return result;
}

} // namespace

SeriesResult FitSeries(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                       SeriesMethod method, SeriesObserver* observer) {
    if (IsRelaxationMethod(method)) {
        return AnalyseSeries(curves, settings, method, {}, observer);
    }
    if (curves.empty()) {
        throw ESettingsError(messages::SeriesWithoutCurves);
    }
    if (method == SeriesMethod::Global && curves.size() < 2) {
        throw ESettingsError(
            messages::FillAll(messages::TooFewCurvesForGlobal, {std::to_string(curves.size())}));
    }
    // A held value a method cannot honour is refused rather than dropped. In the fit of all at
    // once each curve's Tm follows from the shared levels and its heating rate: a held Tm has no
    // place there. The heating-rate method reads E from the line of the curves' Tm: a held Tm
    // would put every curve's point at one temperature, and a held E is not the line's.
    for (const FixedParameter& f : settings.fixed) {
        const std::string peak = std::to_string(f.peak);
        if (method == SeriesMethod::Global && f.quantity == PeakQuantity::Tm) {
            throw ESettingsError(messages::FillAll(messages::HeldTmInGlobalFit, {peak}));
        }
        if (method == SeriesMethod::HeatingRate &&
            (f.quantity == PeakQuantity::Tm || f.quantity == PeakQuantity::E)) {
            throw ESettingsError(
                messages::FillAll(messages::HeldInHeatingRateMethod, {peak, HeldName(f.quantity)}));
        }
    }
    const auto isothermal = std::count_if(curves.begin(), curves.end(), [](const SeriesCurve& c) {
        return c.isoTemperature.has_value();
    });
    if (isothermal > 0) {
        if (method != SeriesMethod::Global) {
            throw ESettingsError(messages::IsothermalNeedsGlobal);
        }
        if (static_cast<std::size_t>(isothermal) != curves.size()) {
            throw ESettingsError(messages::IsothermalMixedWithGlowCurves);
        }
        return FitIsothermalSeries(curves, settings);
    }
    if (method == SeriesMethod::TmTstop) {
        if (static_cast<int>(curves.size()) < LeastStretchPoints) {
            throw ESettingsError(messages::FillAll(messages::TooFewCurvesForTmTstop,
                                                   {std::to_string(curves.size())}));
        }
        for (const SeriesCurve& curve : curves) {
            if (!curve.tstop) {
                throw ESettingsError(messages::FillAll(messages::CurveWithoutTstop, {curve.name}));
            }
        }
    }
    SeriesResult result;
    result.method = method;
    const std::vector<FitResult> fits = FitEach(curves, settings, observer);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        result.curves.push_back({curves[i].name, fits[i]});
    }
    if (method == SeriesMethod::EachCurve) {
        return result;
    }
    if (method == SeriesMethod::TmTstop) {
        for (std::size_t i = 0; i < curves.size(); ++i) {
            result.tstop.push_back(
                FirstMaximum(curves[i].name, *curves[i].tstop, fits[i], curves[i].curve));
        }
        std::stable_sort(
            result.tstop.begin(), result.tstop.end(),
            [](const TstopPoint& a, const TstopPoint& b) { return a.tstop < b.tstop; });
        result.plateaus = FindTstopLevels(result.tstop);
        return result;
    }
    RequireEqualCounts(curves, fits);
    if (method == SeriesMethod::HeatingRate) {
        result.peaks = HeatingRatePeaks(curves, fits, result.warnings);
        return result;
    }

    // One kinetics per peak for every curve: that of the first curve's fit, which the settings
    // gave unless they left it to the automatic choice, and then every curve must agree.
    std::vector<Kinetics> kinetics;
    for (std::size_t k = 0; k < fits.front().peaks.size(); ++k) {
        kinetics.push_back(fits.front().peaks[k].kinetics);
        for (std::size_t c = 1; c < fits.size(); ++c) {
            if (fits[c].peaks[k].kinetics != kinetics.back()) {
                throw ESettingsError(messages::FillAll(
                    messages::KineticsDiffer,
                    {std::to_string(k + 1), curves.front().name, curves[c].name}));
            }
        }
    }
    std::vector<GlobalCurve> global;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        global.push_back(GlobalCurveOf(curves[c], fits[c], settings, kinetics));
    }
    // One thread solves the joint fit; the lock keeps the observer's contract all the same.
    std::mutex told;
    CurveObserver stop(observer, told);
    GlobalSolution solution = FitGlobally(global, kinetics, &stop);
    result.peaks = std::move(solution.peaks);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        result.curves[c].fit = std::move(solution.curves[c]);
    }
    // A curve the shared levels describe far worse than the others.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        std::vector<double> others;
        for (std::size_t o = 0; o < curves.size(); ++o) {
            if (o != c && result.curves[o].fit.statistics.fomPercent) {
                others.push_back(*result.curves[o].fit.statistics.fomPercent);
            }
        }
        const auto fom = result.curves[c].fit.statistics.fomPercent;
        if (!fom || others.empty()) {
            continue;
        }
        std::sort(others.begin(), others.end());
        const double median = others[others.size() / 2];
        if (*fom > FomFactor * median + FomMargin) {
            result.warnings.push_back(
                {std::nullopt, WarningCode::CurveNotFitted,
                 messages::FillAll(messages::CurveNotFittedWarning,
                                   {curves[c].name, Text(*fom), Text(median)})});
        }
    }
    return result;
}

std::vector<HeatingRatePoint> HeatingRatePoints(const SeriesResult& result, std::size_t peak) {
    if (peak >= result.peaks.size()) {
        return {};
    }
    if (result.method == SeriesMethod::HeatingRate) {
        return result.peaks[peak].points;
    }
    std::vector<HeatingRatePoint> points;
    for (const SeriesCurveResult& curve : result.curves) {
        if (peak < curve.fit.peaks.size()) {
            points.push_back(PointOf(curve.name, curve.fit, peak));
        }
    }
    return points;
}

double HeatingRateLineValue(const SharedPeak& peak, double inverseTm) {
    const double slope = peak.e * KelvinPerElectronvolt; // E/k
    return slope * inverseTm + std::log(slope / peak.nu);
}

} // namespace vorn::analysis
