#include "analysis/fit/PeakWarnings.h"

#include "analysis/EvaluateFit.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/ReportParts.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// A parameter this close to a bound (relative to the bound's range) is at it.
constexpr double AtBoundTolerance = 1e-6;
constexpr double LargestShapeCorrelation = 0.99;
// Two maxima closer than this share of the narrower FWHM make one peak: their sum's second
// derivative has one dip (for two equal Gaussians it parts at 0.42 FWHM), so no curve shows them
// as two, and a fit that puts two there is describing one peak's shape.
constexpr double LeastSeparation = 0.4;
// A peak that shares this much of its area over the data with a cut peak (the part under both
// curves) leans on the cut peak's unmeasured shape: two first-order peaks 1.6 FWHM apart share
// some 8 %, which biases the sound one by several of its standard errors at a few thousand
// counts; two FWHM apart, 2 %.
constexpr double SharesWithCutPeak = 0.02;
// Within this share of an end is on it: where the automatic analysis held the frequency there
// (analysis/fit/FrequencyPenalty.h), which leaves it some 1e-4 outside.
constexpr double EndOfFrequencyRange = 1e-3;

// No infinity or NaN in a message: a value without a number is "-", as in the reports.
std::string Number(double value, const char* format = "%.6g") {
    return TextNumber(value, format);
}

bool Held(const PeakResult& peak, PeakQuantity quantity) {
    return std::find(peak.held.begin(), peak.held.end(), quantity) != peak.held.end();
}

bool AtEither(double value, double lo, double hi) {
    const double tolerance = AtBoundTolerance * (hi - lo);
    return value <= lo + tolerance || value >= hi - tolerance;
}

struct PeakWarningSink {
    std::vector<FitWarning>& warnings;
    FitResult& result;
    // A warning of peak k (from 0): its number fills the pattern's first "%s", `more` the rest.
    void Add(std::size_t k, WarningCode code, const char* pattern, std::string_view more = {}) {
        const std::string peak = std::to_string(k + 1);
        warnings.push_back(
            {static_cast<int>(k) + 1, code, messages::FillAll(pattern, {peak, more})});
        if (Disqualifies(code)) {
            result.peaks[k].degenerate = true;
        }
    }
};

std::vector<double> UnitShape(const PeakResult& peak, const FitResult& result,
                              const std::vector<double>& temperatures) {
    PeakParameters unitHeight = ParametersOf(peak);
    unitHeight.im = 1;
    const PeakModel model(unitHeight, result.startTemperature);
    std::vector<double> shape;
    for (const double t : temperatures) {
        shape.push_back(model.Evaluate(t, nullptr));
    }
    return shape;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace

double FitNoise::SigmaAt(double level) const {
    if (measured != nullptr) {
        if (const auto variance = measured->VarianceAt(level)) {
            return std::max(std::sqrt(std::max(*variance, 0.0)), resolution);
        }
    }
    if (likelihood == Likelihood::Poisson) {
        return std::sqrt(dispersion * std::max(level, 0.0));
    }
    return std::max(sigma, resolution);
}

FitNoise NoiseOfFit(const FitResult& result, double largestValue, const MeasuredNoise* measured) {
    FitNoise noise;
    noise.measured = measured != nullptr && !measured->levels.empty() ? measured : nullptr;
    noise.likelihood = result.likelihood;
    noise.resolution = CurveResolution * std::abs(largestValue);
    const FitStatistics& s = result.statistics;
    if (result.likelihood == Likelihood::Poisson) {
        noise.dispersion = std::max(1.0, s.dispersion.value_or(1.0));
    } else {
        noise.sigma = std::sqrt(s.chi2Reduced.value_or(0.0));
    }
    return noise;
}

std::vector<FitWarning> AssessPeaks(FitResult& result, const std::vector<double>& temperatures,
                                    const FitNoise& noise) {
    std::vector<FitWarning> warnings;
    PeakWarningSink sink{warnings, result};
    // The ends of the points fitted: a maximum or a half height beyond them is not measured
    // by the fit, though the model starts at the heating's start.
    const double t0 = result.fitFrom;
    const double t1 = result.fitTo;
    std::vector<double> peakTemperatures;
    for (const PeakResult& p : result.peaks) {
        peakTemperatures.push_back(p.tm);
    }
    const FitComponents atPeaks = EvaluateFit(result, peakTemperatures);
    std::vector<std::vector<double>> shapes;
    for (const PeakResult& p : result.peaks) {
        shapes.push_back(UnitShape(p, result, temperatures));
    }

    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const PeakResult& p = result.peaks[k];
        const double pointNoise = noise.SigmaAt(atPeaks.total[k]);
        if (!(p.im > pointNoise)) {
            warnings.push_back({static_cast<int>(k) + 1, WarningCode::EmptyPeak,
                                messages::FillAll(messages::EmptyPeakWarning,
                                                  {std::to_string(k + 1), Number(p.im, "%.4g"),
                                                   Number(pointNoise, "%.3g")})});
            result.peaks[k].degenerate = true;
        } else if (p.imSigma && !(p.im > 2 * *p.imSigma)) {
            sink.Add(k, WarningCode::Unresolved, messages::NotSignificantWarning,
                     Number(p.im, "%.4g"));
        }
        if (!Held(p, PeakQuantity::E) && AtEither(p.e, MinActivationEnergy, MaxActivationEnergy)) {
            sink.Add(k, WarningCode::AtBound, messages::EnergyAtBoundWarning, Number(p.e));
        }
        // The lower ends of b, R and the widths are first order (a single level), a kinetics as
        // good as any: only the upper end is an optimum the model cannot reach. Mixed order
        // meets first and second order at its ends, both kinetics of their own.
        const auto own = KineticParameterOf(p.kinetics);
        if (p.kinetics == Kinetics::OneTrapOneCentre && p.parameter &&
            *p.parameter > LargestRetrappingRatio && !Held(p, own->quantity)) {
            sink.Add(k, WarningCode::ImplausibleParameter,
                     messages::RetrappingRatioImplausibleWarning, Number(*p.parameter, "%.4g"));
        }
        if (p.kinetics == Kinetics::MixedOrder && p.parameter && !Held(p, own->quantity) &&
            *p.parameter >= own->highest - AtBoundTolerance * (own->highest - own->lowest)) {
            sink.Add(k, WarningCode::ImplausibleParameter, messages::AlphaAtUpperEndWarning,
                     Number(*p.parameter, "%.4g"));
        }
        if (own && p.parameter && p.kinetics != Kinetics::MixedOrder && !Held(p, own->quantity) &&
            *p.parameter >= own->highest - AtBoundTolerance * (own->highest - own->lowest)) {
            warnings.push_back({static_cast<int>(k) + 1, WarningCode::AtBound,
                                messages::FillAll(messages::KineticParameterAtBoundWarning,
                                                  {std::to_string(k + 1), HeldName(own->quantity),
                                                   Number(own->lowest), Number(own->highest),
                                                   Number(*p.parameter)})});
            if (Disqualifies(WarningCode::AtBound)) {
                result.peaks[k].degenerate = true;
            }
        }
        const double tolerance = AtBoundTolerance * (t1 - t0);
        if (!Held(p, PeakQuantity::Tm) && (p.tm < t0 - tolerance || p.tm > t1 + tolerance)) {
            // Where Tm is not a parameter but follows from shared ones (a joint fit of curves at
            // several rates) it may lie far beyond the data: said so, with the data's range.
            warnings.push_back(
                {static_cast<int>(k) + 1, WarningCode::OutsideData,
                 messages::FillAll(messages::BeyondDataWarning,
                                   {std::to_string(k + 1), Number(p.tm), Number(t0), Number(t1)})});
            result.peaks[k].degenerate =
                result.peaks[k].degenerate || Disqualifies(WarningCode::OutsideData);
        } else if (!Held(p, PeakQuantity::Tm) && AtEither(p.tm, t0, t1)) {
            sink.Add(k, WarningCode::OutsideData, messages::OutsideDataWarning, Number(p.tm));
        } else if (!p.fwhm || !p.symmetryFactor || p.tm + *p.symmetryFactor * *p.fwhm > t1 ||
                   p.tm - (1 - *p.symmetryFactor) * *p.fwhm < t0) {
            // Above half height at the heating's start, or not yet fallen to it at the last point
            // fitted, or risen to it before the first (mu_g = delta / omega: the half height
            // below Tm is omega - delta away).
            sink.Add(k, WarningCode::PartlyOutside, messages::HalfHeightOutsideWarning);
        }
        const bool counts = result.unit == CurrentUnit::Counts;
        const double highest = counts ? HighestTrapFrequency : INFINITY;
        const double s = p.effectiveFrequency;
        const bool atLower = std::abs(s / LowestTrapFrequency - 1) <= EndOfFrequencyRange;
        const bool atUpper = std::abs(s / highest - 1) <= EndOfFrequencyRange;
        const std::string range = counts ? "1e5–1e22 Hz" : std::string("1e5 Hz 以上 (電流)");
        // Held at the lower end, a peak is broader than the data's one trap could give: a band
        // of many close traps, which the model stands for by the broadest real peak, and it
        // competes. Held at the upper end it is narrower than any trap's: no sum of traps is
        // narrower than its narrowest part, so it is a shape the fit made up.
        if (!std::isfinite(s)) {
            // s grows with the heating rate and exp(E/kTm): an absurd rate, or an energy far
            // above kTm, takes it past the largest double, where it has no number to print.
            warnings.push_back({static_cast<int>(k) + 1, WarningCode::ImplausibleFrequency,
                                messages::FillAll(messages::FrequencyBeyondDoublesWarning,
                                                  {std::to_string(k + 1), range})});
        } else if (atLower || atUpper) {
            warnings.push_back(
                {static_cast<int>(k) + 1,
                 atLower ? WarningCode::FrequencyAtLimit : WarningCode::ImplausibleFrequency,
                 messages::FillAll(messages::FrequencyAtLimitWarning,
                                   {std::to_string(k + 1), Number(s, "%.3g"),
                                    atLower ? "幅の広い" : "幅の狭い"})});
        } else if (!(s >= LowestTrapFrequency && s <= highest)) {
            warnings.push_back(
                {static_cast<int>(k) + 1, WarningCode::ImplausibleFrequency,
                 messages::FillAll(messages::ImplausibleFrequencyWarning,
                                   {std::to_string(k + 1), Number(s, "%.3g"), range})});
        }
        if (p.tmSigma && p.fwhm && *p.tmSigma > *p.fwhm / 2) {
            sink.Add(k, WarningCode::Unresolved, messages::TmUnresolvedWarning,
                     Number(*p.tmSigma, "%.3g"));
        } else if (p.eSigma && *p.eSigma > p.e / 2) {
            sink.Add(k, WarningCode::Unresolved, messages::EnergyUnresolvedWarning,
                     Number(*p.eSigma, "%.3g"));
        }
        for (std::size_t j = 0; j < k; ++j) {
            const PeakResult& q = result.peaks[j];
            const bool alike = Correlation(shapes[j], shapes[k]) > LargestShapeCorrelation;
            const bool close = p.fwhm && q.fwhm &&
                               std::abs(p.tm - q.tm) < LeastSeparation * std::min(*p.fwhm, *q.fwhm);
            if (alike || close) {
                const std::string first = std::to_string(j + 1);
                const std::string second = std::to_string(k + 1);
                warnings.push_back({static_cast<int>(k) + 1, WarningCode::Coincident,
                                    messages::FillAll(alike ? messages::CoincidentWarning
                                                            : messages::CloseMaximaWarning,
                                                      {first, second})});
                result.peaks[j].degenerate = true;
                result.peaks[k].degenerate = true;
            }
        }
        const bool missing = (!p.tmSigma && !Held(p, PeakQuantity::Tm)) ||
                             (!p.imSigma && !Held(p, PeakQuantity::Im)) ||
                             (!p.eSigma && !Held(p, PeakQuantity::E)) ||
                             (own && !p.parameterSigma && !Held(p, own->quantity));
        if (missing) {
            sink.Add(k, WarningCode::NoStandardErrors, messages::NoStandardErrorsWarning);
        }
    }
    // A peak cut at the data's end is fitted on the shape its model gives the part not measured;
    // a neighbour that shares the curve with it inherits that assumption.
    std::vector<std::size_t> cut;
    for (const FitWarning& w : warnings) {
        if (w.peak &&
            (w.code == WarningCode::OutsideData || w.code == WarningCode::PartlyOutside)) {
            cut.push_back(static_cast<std::size_t>(*w.peak - 1));
        }
    }
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        if (std::find(cut.begin(), cut.end(), k) != cut.end()) {
            continue;
        }
        for (const std::size_t c : cut) {
            double shared = 0, own = 0;
            for (std::size_t i = 0; i < shapes[k].size(); ++i) {
                const double mine = result.peaks[k].im * shapes[k][i];
                shared += std::min(mine, result.peaks[c].im * shapes[c][i]);
                own += mine;
            }
            if (own > 0 && shared > SharesWithCutPeak * own) {
                warnings.push_back(
                    {static_cast<int>(k) + 1, WarningCode::NeighbourCut,
                     messages::FillAll(messages::NeighbourCutWarning,
                                       {std::to_string(k + 1), std::to_string(c + 1)})});
                break;
            }
        }
    }
    const BackgroundResult& bg = result.background;
    if (result.unit == CurrentUnit::Counts && bg.kind != Background::None) {
        // Counts have no negative background; a fit that needs one spends its background on
        // the peaks' shapes.
        const FitComponents drawn = EvaluateFit(result, temperatures);
        const double lowest = *std::min_element(drawn.background.begin(), drawn.background.end());
        if (lowest < 0) {
            warnings.push_back(
                {std::nullopt, WarningCode::NegativeBackground,
                 messages::FillAll(messages::NegativeBackgroundWarning, {Number(lowest, "%.4g")})});
        }
    }
    if (bg.kind == Background::Exponential && bg.coefficients.size() == 3) {
        // An exponential of no height (its value at the last point fitted, the second of the fit's
        // coordinates, held at zero) is a constant: its scale means nothing, wherever it lies.
        double tallest = 0;
        for (const PeakResult& p : result.peaks) {
            tallest = std::max(tallest, p.im);
        }
        const bool rises = bg.modelParameters.size() == 3 &&
                           bg.modelParameters[1] > CurveResolution * CurveResolution * tallest;
        const auto bounds = BackgroundModel(bg.kind, t0, t1).Bounds();
        if (rises && AtEither(bg.coefficients[2], bounds[2][0], bounds[2][1])) {
            warnings.push_back({std::nullopt, WarningCode::AtBound,
                                messages::FillAll(messages::BackgroundScaleAtBoundWarning,
                                                  {Number(bg.coefficients[2], "%.4g")})});
        }
    }
    return warnings;
}

} // namespace vorn::analysis
