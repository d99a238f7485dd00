#include "analysis/SeriesFit.h"

#include "analysis/AnalysisError.h"
#include "analysis/FitCurve.h"
#include "analysis/Messages.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/ReportParts.h"
#include "analysis/fit/ForEachOnThreads.h"
#include "analysis/fit/GlobalFit.h"
#include "analysis/fit/HeatingRateLine.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <set>

namespace vorn::analysis {

namespace {

constexpr double SecondsPerMinute = 60;
constexpr int LeastHeatingRates = 3;
// A curve whose FOM exceeds the others' median by this factor and this many percentage points
// is one the shared levels do not describe.
constexpr double FomFactor = 2;
constexpr double FomMargin = 1;

// Each curve's fit asks the series' observer whether to stop.
class CurveObserver final : public FitObserver {
public:
    explicit CurveObserver(SeriesObserver* series) : series_(series) {}
    bool StopRequested() override { return series_ != nullptr && series_->StopRequested(); }

private:
    SeriesObserver* series_;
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

std::vector<FitResult> FitEach(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                               SeriesObserver* observer) {
    const std::size_t n = curves.size();
    std::vector<FitResult> fits(n);
    std::vector<std::exception_ptr> errors(n);
    std::atomic<std::size_t> done{0};
    ForEachOnThreads(n, [&](std::size_t i) {
        FitSettings own = settings;
        if (curves[i].heatingRate) {
            own.heatingRate = curves[i].heatingRate;
        }
        if (curves[i].area) {
            own.area = curves[i].area;
        }
        CurveObserver stop(observer);
        try {
            fits[i] = FitCurve(curves[i].curve, own, &stop);
        } catch (...) {
            errors[i] = std::current_exception();
        }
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
    point.logTm2OverBeta = std::log(p.tm * p.tm / (fit.heatingRate / SecondsPerMinute));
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

GlobalCurve GlobalCurveOf(const SeriesCurve& curve, const FitResult& fit,
                          const FitSettings& settings, const std::vector<Kinetics>& kinetics) {
    FittedPoints points = BinnedPoints(curve.curve, settings.fitRange);
    if (fit.sign == ValueSign::Flip) {
        for (double& y : points.values) {
            y = -y;
        }
    }
    GlobalCurve c;
    c.data = MakeFitData(points, kinetics.front(), fit.background.kind, fit.likelihood, false);
    c.data.peakKinetics = kinetics;
    c.data.nonNegativeBackground =
        fit.unit == CurrentUnit::Counts &&
        std::none_of(points.values.begin(), points.values.end(), [](double y) { return y < 0; });
    c.measured = points.values;
    c.multiplicity = points.multiplicity;
    c.heatingRate = fit.heatingRate;
    c.area = fit.area;
    c.unit = fit.unit;
    c.largestValue = *std::max_element(points.values.begin(), points.values.end());
    c.own = fit;
    return c;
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
    SeriesResult result;
    result.method = method;
    const std::vector<FitResult> fits = FitEach(curves, settings, observer);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        result.curves.push_back({curves[i].name, fits[i]});
    }
    if (method == SeriesMethod::EachCurve) {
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
    CurveObserver stop(observer);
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
