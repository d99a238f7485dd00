/*
 * Carries out the relaxation methods on a series and hands the other methods straight to
 * FitSeries. A relaxation method starts with an independent fit of each curve, and all that
 * follows is derived from those fits, with curves[c] and series.curves[c] paired by index. For
 * Distribution, each curve is averaged down and inverted into a density over energy, and the
 * function returns there. For Windowing and Bucci, each curve gives a relaxation map and possibly
 * a point (E, ln tau0); the points of the whole series then give the compensation, and the peaks
 * of all curves together the loss.
 */
#include "analysis/RelaxationSeries.h"

#include "analysis/AnalysisError.h"
#include "analysis/EvaluateFit.h"
#include "analysis/Messages.h"
#include "analysis/fit/StopPoll.h"
#include "analysis/model/PhysicalConstants.h"
#include "analysis/relaxation/BucciMap.h"
#include "analysis/relaxation/Compensation.h"
#include "analysis/relaxation/DebyeLoss.h"
#include "analysis/relaxation/EnergyDistribution.h"
#include "analysis/relaxation/Eyring.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vorn::analysis {

namespace {

// Turns the fit's heating rate from K/min into the K/s that the distribution works in.
constexpr double SecondsPerMinute = 60;
constexpr double SquareMetresPerSquareMillimetre = 1e-6;
// A distribution is fitted on averages of neighbouring points, at most this many: its kernels
// are tens of kelvin wide, and the cost of the kernels' matrix grows with the points.
constexpr std::size_t MostDistributionPoints = 600;

// Automatic kinetics are refused even if they would settle on first order. An empty peakKinetics
// passes, since all_of holds for an empty range.
bool FirstOrderOnly(const FitSettings& settings) {
    return !settings.automaticKinetics && settings.kinetics == Kinetics::FirstOrder &&
           std::all_of(settings.peakKinetics.begin(), settings.peakKinetics.end(),
                       [](Kinetics k) { return k == Kinetics::FirstOrder; });
}

// The peak a window released: the one of the largest area.
std::size_t LargestPeak(const FitResult& fit) {
    // The comparison is strict, so among equal areas the peak that comes first is kept. The result
    // is 0 for an empty list too, so a caller that indexes with it needs at least one peak.
    std::size_t largest = 0;
    for (std::size_t k = 1; k < fit.peaks.size(); ++k) {
        if (fit.peaks[k].area > fit.peaks[largest].area) {
            largest = k;
        }
    }
    return largest;
}

// delta_eps = P0 / (eps0 E_p), P0 the charge over the electrode's area.
std::optional<double> DielectricStrength(const PeakResult& peak, const FitResult& fit,
                                         const WindowConditions& window) {
    // Written as a negated comparison so that an area that is zero, negative or NaN gives no
    // strength.
    if (!peak.charge || !window.field || !(fit.area > 0)) {
        return std::nullopt;
    }
    // The area is in mm^2 and has to become m^2 first. For example, 1e-9 C over 100 mm^2 is 1e-5
    // C/m^2, and at a field of 1e6 V/m the strength is about 1.13.
    const double polarisation = *peak.charge / (fit.area * SquareMetresPerSquareMillimetre);
    return polarisation / (codata::VacuumPermittivity * *window.field);
}

WindowResult WindowOf(const SeriesCurve& curve, const FitResult& fit) {
    const std::size_t k = LargestPeak(fit);
    const PeakResult& p = fit.peaks[k];
    WindowResult w;
    w.curve = curve.name;
    w.conditions = curve.window;
    w.peak = static_cast<int>(k) + 1;
    w.tm = p.tm;
    w.tmSigma = p.tmSigma;
    w.e = p.e;
    w.eSigma = p.eSigma;
    // tau0 = 1/nu: ln tau0 = -ln nu, and the covariance with E turns its sign.
    w.tau0 = 1 / p.nu;
    // The relative error of nu is, to first order, the error of ln nu, and the change of sign to
    // ln tau0 leaves it as it is: nu = 1e12 with a sigma of 2e11 gives 0.2.
    if (p.nuSigma) {
        w.logTau0Sigma = *p.nuSigma / p.nu;
    }
    if (p.eLogNuCovariance) {
        w.eLogTau0Covariance = -*p.eLogNuCovariance;
    }
    // E is in eV, so the factor stands for 1/k: 0.8 eV at 300 K gives an exponent of about 30.9.
    w.tauAtTm = w.tau0 * std::exp(KelvinPerElectronvolt * p.e / p.tm);
    const EyringParameters eyring = EyringAt(p.e, std::log(w.tau0), p.tm);
    w.deltaH = eyring.deltaH;
    w.deltaHSigma = p.eSigma;
    w.deltaS = eyring.deltaS;
    if (w.logTau0Sigma) {
        w.deltaSSigma = BoltzmannElectronvolts() * *w.logTau0Sigma;
    }
    w.charge = p.charge;
    w.dielectricStrength = DielectricStrength(p, fit, curve.window);
    return w;
}

// A relaxation's point of the compensation plot, where its errors make one.
std::optional<ErrorPoint> PointOf(double e, double logTau0, std::optional<double> eSigma,
                                  std::optional<double> logTau0Sigma,
                                  std::optional<double> covariance) {
    // A point needs both sigmas and the covariance, as the line is fitted with errors in both
    // coordinates. A sigma of zero or NaN is rejected as well.
    if (!eSigma || !logTau0Sigma || !covariance || !(*eSigma > 0) || !(*logTau0Sigma > 0)) {
        return std::nullopt;
    }
    return ErrorPoint{e, logTau0, *eSigma * *eSigma, *logTau0Sigma * *logTau0Sigma, *covariance};
}

// Drops the relaxations without usable errors before the fit, so what counts towards the three
// needed is points, not curves: five windows of which three lack errors leave two.
std::optional<CompensationResult>
CompensationOf(const std::vector<std::optional<ErrorPoint>>& all) {
    std::vector<ErrorPoint> points;
    for (const std::optional<ErrorPoint>& p : all) {
        if (p) {
            points.push_back(*p);
        }
    }
    return FindCompensation(points);
}

// All or nothing: the first curve or peak without what the loss needs sets lossAbsence and
// returns, and the relaxations gathered so far are discarded with the local loss. So a call sets
// either result.loss or result.lossAbsence, not both.
void AddLoss(const std::vector<SeriesCurve>& curves, const SeriesResult& series,
             const RelaxationSettings& settings, RelaxationResult& result) {
    DielectricLoss loss;
    // The set puts the spectra in ascending temperature and merges exact duplicates.
    std::set<double> temperatures(settings.lossTemperatures.begin(),
                                  settings.lossTemperatures.end());
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const FitResult& fit = series.curves[c].fit;
        // Checked before the field, so a curve in counts that also has no field is reported as
        // NoCharge.
        if (fit.unit == CurrentUnit::Counts) {
            result.lossAbsence = LossAbsence::NoCharge;
            return;
        }
        if (!curves[c].window.field) {
            result.lossAbsence = LossAbsence::NoField;
            return;
        }
        for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
            const PeakResult& p = fit.peaks[k];
            const std::optional<double> strength = DielectricStrength(p, fit, curves[c].window);
            // The field is known to be present here, so a missing strength means that the charge
            // or the electrode's area is missing.
            if (!strength) {
                result.lossAbsence = LossAbsence::NoCharge;
                return;
            }
            loss.relaxations.push_back(
                {curves[c].name, static_cast<int>(k) + 1, *strength, p.e, 1 / p.nu});
            if (settings.lossTemperatures.empty()) {
                temperatures.insert(p.tm);
            }
        }
    }
    loss.frequencies = LossFrequencies();
    // Runs after all curves are gathered, because each spectrum sums the relaxations of the whole
    // series. Its losses stand in the order of loss.frequencies.
    for (const double t : temperatures) {
        LossSpectrum spectrum{t, {}};
        for (const double f : loss.frequencies) {
            spectrum.loss.push_back(DebyeLoss(loss.relaxations, f, t));
        }
        loss.spectra.push_back(std::move(spectrum));
    }
    result.loss = std::move(loss);
}

// The curve's points fitted, as the fit saw them, averaged over neighbours where they are many;
// a current's points weigh alike, counts by their Poisson variance.
DistributionData DataOf(const MeasuredCurve& curve, const FitResult& fit) {
    std::vector<double> t, y;
    // The whole curve is converted before the range is cut, so that values and temperatures share
    // the index i. Both ends of the fitted range are included.
    const std::vector<double> values = AsFitted(fit, curve.values);
    for (std::size_t i = 0; i < curve.temperatures.size(); ++i) {
        if (curve.temperatures[i] >= fit.fitFrom && curve.temperatures[i] <= fit.fitTo) {
            t.push_back(curve.temperatures[i]);
            y.push_back(values[i]);
        }
    }
    // Division rounded up, which keeps the groups within the limit: 600 points give a width of 1,
    // 601 a width of 2 and 301 groups. Without points the width is 0, but then the loop below does
    // not run.
    const std::size_t width = (t.size() + MostDistributionPoints - 1) / MostDistributionPoints;
    DistributionData data;
    data.heatingStart = fit.startTemperature;
    data.heatingRateSI = fit.heatingRate / SecondsPerMinute;
    for (std::size_t start = 0; start < t.size(); start += width) {
        const std::size_t end = std::min(t.size(), start + width);
        double st = 0, sy = 0;
        for (std::size_t i = start; i < end; ++i) {
            st += t[i];
            sy += y[i];
        }
        // The last group may be shorter than the width, so the averages and the weight use its own
        // size.
        const auto count = static_cast<double>(end - start);
        data.temperatures.push_back(st / count);
        data.values.push_back(sy / count);
        // The mean m of n Poisson counts has the variance m/n, hence the weight n/m: three
        // channels averaging 12 weigh 0.25. The floor of 1 keeps the weight finite where the mean
        // is zero.
        data.weights.push_back(fit.unit == CurrentUnit::Counts ? count / std::max(sy / count, 1.0)
                                                               : 1.0);
    }
    return data;
}

EnergyDistribution DistributionOf(const SeriesCurve& curve, const FitResult& fit,
                                  const RelaxationSettings& settings, StopPoll& stop) {
    EnergyDistribution d;
    d.curve = curve.name;
    d.regularisation = settings.regularisation;
    FrequencyLaw law;
    // The compensation law takes precedence over a held frequency, and applies only when both of
    // its values are given.
    if (settings.compensationTemperature && settings.compensationTime) {
        d.source = FrequencySource::Compensation;
        d.compensationTemperature = settings.compensationTemperature;
        d.compensationTime = settings.compensationTime;
        law.compensationTemperature = settings.compensationTemperature;
        law.logCompensationTime = std::log(*settings.compensationTime);
    } else {
        d.source = settings.heldFrequency ? FrequencySource::Given : FrequencySource::Fit;
        // The argument of value_or is evaluated even when a frequency is held, so the fit must
        // have a peak in either case.
        d.frequency = settings.heldFrequency.value_or(fit.peaks[LargestPeak(fit)].nu);
        law.logFrequency = std::log(*d.frequency);
    }
    const DistributionData data = DataOf(curve.curve, fit);
    const DistributionSolution solved = SolveDistribution(data, law, settings.regularisation, stop);
    // The density in the curve's unit times K per eV is a charge per eV over beta; counts per eV
    // over the spacing of the channels, whose sum the counts are.
    d.counts = fit.unit == CurrentUnit::Counts;
    // The mean spacing over the whole curve, not just the fitted range: 201 channels from 300 to
    // 500 K are 1 K apart.
    const double spacing =
        curve.curve.temperatures.size() > 1
            ? (curve.curve.temperatures.back() - curve.curve.temperatures.front()) /
                  static_cast<double>(curve.curve.temperatures.size() - 1)
            : 1;
    // For a unit of 1e-9 A heated at 0.1 K/s the factor is 1e-8; for counts in channels 2 K apart
    // it is 0.5.
    const double factor = d.counts ? 1 / spacing : AmperesPerUnit(fit.unit) / data.heatingRateSI;
    std::vector<double> density;
    for (std::size_t j = 0; j < solved.energies.size(); ++j) {
        density.push_back(solved.density[j] * factor);
        d.points.push_back({solved.energies[j], density.back()});
        // The density is already scaled here, so the sum over the solver's quadrature weights
        // comes out in C or in counts.
        d.total += density.back() * solved.quadratureWeights[j];
    }
    d.modes = DensityModes(solved.energies, density);
    d.lambda = solved.lambda;
    d.effectiveParameters = solved.effectiveParameters;
    d.misfit = solved.misfit;
    // Counts the averaged points the solver saw, not the measured ones: 300 of them with 12.5
    // effective parameters leave 287.5.
    const double left = static_cast<double>(data.values.size()) - solved.effectiveParameters;
    d.chi2Reduced = left > 0 ? solved.misfit / left : 0;
    double absolute = 0, sum = 0;
    for (std::size_t i = 0; i < data.values.size(); ++i) {
        absolute += std::abs(data.values[i] - solved.model[i]);
        sum += solved.model[i];
    }
    // Unweighted, unlike the misfit, and taken on the averaged points; 0 where the model has no
    // positive sum.
    d.fomPercent = sum > 0 ? 100 * absolute / sum : 0;
    return d;
}

// A dipole's relaxation frequency is no trap's: the warnings that judge it against traps' say
// nothing of it.
void LeaveOutTrapFrequencyWarnings(SeriesResult& series) {
    for (SeriesCurveResult& curve : series.curves) {
        std::erase_if(curve.fit.warnings, [](const FitWarning& w) {
            return w.code == WarningCode::ImplausibleFrequency ||
                   w.code == WarningCode::FrequencyAtLimit;
        });
    }
}

} // namespace

double RelaxationTimeAt(const ArrheniusLine& line, double t) {
    return line.tau0 * std::exp(KelvinPerElectronvolt * line.e / t);
}

bool IsRelaxationMethod(SeriesMethod method) {
    return method == SeriesMethod::Windowing || method == SeriesMethod::Bucci ||
           method == SeriesMethod::Distribution;
}

SeriesResult AnalyseSeries(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                           SeriesMethod method, const RelaxationSettings& relaxation,
                           SeriesObserver* observer) {
    if (!IsRelaxationMethod(method)) {
        return FitSeries(curves, settings, method, observer);
    }
    // Refused before the fit, so unsuitable settings cost no computation.
    if (!FirstOrderOnly(settings)) {
        throw ESettingsError(messages::RelaxationNeedsFirstOrder);
    }
    FitSettings own = settings;
    // The background defaults to none only together with the single peak. If the caller gives a
    // count, an unset background is passed on to FitSeries unset; one set explicitly is kept in
    // both cases.
    if (!own.peakCount) {
        own.peakCount = 1;
        if (!own.background) {
            own.background = Background::None;
        }
    }
    SeriesResult series = FitSeries(curves, own, SeriesMethod::EachCurve, observer);
    // The fit ran as EachCurve, so the result is labelled with the method that was asked for.
    series.method = method;
    LeaveOutTrapFrequencyWarnings(series);
    RelaxationResult& result = series.relaxation;
    if (method == SeriesMethod::Distribution) {
        // One poll serves all the curves, so the observer is asked throughout the series.
        StopPoll stop(observer);
        for (std::size_t c = 0; c < curves.size(); ++c) {
            result.distributions.push_back(
                DistributionOf(curves[c], series.curves[c].fit, relaxation, stop));
        }
        return series;
    }
    std::vector<std::optional<ErrorPoint>> points;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const FitResult& fit = series.curves[c].fit;
        result.relaxationMap.push_back(BucciMap(curves[c].curve, fit, curves[c].name));
        if (method == SeriesMethod::Windowing) {
            const WindowResult w = WindowOf(curves[c], fit);
            points.push_back(
                PointOf(w.e, std::log(w.tau0), w.eSigma, w.logTau0Sigma, w.eLogTau0Covariance));
            result.windows.push_back(w);
        } else if (const std::optional<ArrheniusLine>& line = result.relaxationMap.back().line) {
            // A curve whose map has no line adds no point at all, while a window without errors
            // adds an empty one; CompensationOf treats the two alike.
            points.push_back(PointOf(line->e, std::log(line->tau0), line->eSigma,
                                     line->logTau0Sigma, line->eLogTau0Covariance));
        }
    }
    result.compensation = CompensationOf(points);
    AddLoss(curves, series, relaxation, result);
    return series;
}

} // namespace vorn::analysis
