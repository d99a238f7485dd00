/*
 * Refuses a curve or settings that cannot be fitted, and works out the heating rate, the area and
 * the range of peak counts to try with each background. CheckFit goes from the points to the rate
 * and area, the fit range, the counts, and last the held values, bounds and starts, because the
 * later steps need the end temperatures and the highest count found before. Trouble with the
 * curve's points throws EAnalysisError, trouble with the settings ESettingsError, and a requested
 * stop EFitCancelled; the first problem met ends the check.
 */
#include "analysis/fit/FitChecks.h"

#include "analysis/AnalysisError.h"
#include "analysis/KineticParameters.h"
#include "analysis/Messages.h"
#include "analysis/PeakFields.h"
#include "analysis/SettingNames.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/model/BackgroundModel.h"
#include "text/ShortestNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vorn::analysis {

namespace {

// Callers rely on this not returning: ModelBox, for one, dereferences `own` right after a refusal
// that rules out an empty one.
[[noreturn]] void RefuseSettings(const std::string& message) {
    throw ESettingsError(message);
}

void CheckPoints(const MeasuredCurve& curve, StopPoll* stop) {
    const std::size_t n = curve.temperatures.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (stop != nullptr && stop->RequestedAt(i)) {
            throw EFitCancelled();
        }
        const double t = curve.temperatures[i];
        // A point without a value counts as NaN, so it is reported as not finite instead of being
        // read past the end.
        const double value = i < curve.values.size() ? curve.values[i] : NAN;
        std::string problem;
        // This test comes first because a NaN temperature would pass the comparison with its
        // predecessor, which is false for NaN.
        if (!std::isfinite(t) || !std::isfinite(value)) {
            problem = messages::FillAll(messages::NotFinite,
                                        {text::ShortestText(std::isfinite(t) ? value : t)});
        } else if (!(t > 0)) {
            problem = messages::FillAll(messages::TemperatureNotPositive, {text::ShortestText(t)});
        } else if (i > 0 && t < curve.temperatures[i - 1]) {
            // Only a falling temperature is refused; equal neighbours such as 300, 300, 301 pass.
            problem = messages::FillAll(
                messages::TemperatureNotIncreasing,
                {text::ShortestText(t), text::ShortestText(curve.temperatures[i - 1])});
        }
        if (!problem.empty()) {
            // Without a recorded line the point's place, counted from one, stands in.
            const std::int64_t line =
                i < curve.lines.size() ? curve.lines[i] : static_cast<std::int64_t>(i) + 1;
            throw EAnalysisError(messages::FillAll(messages::FileLine,
                                                   {curve.source, std::to_string(line), problem}));
        }
    }
    // The temperatures are known not to fall by now, so equal ends mean that all of them are
    // equal. The curve must not be empty here, which CheckFit ensures.
    if (!(curve.temperatures.back() > curve.temperatures.front())) {
        throw EAnalysisError(messages::FillAll(messages::NoTemperatureSpan,
                                               {text::ShortestText(curve.temperatures.front())}));
    }
}

// The user's value, else a saved file's (which must have been readable), else the form's.
double Positive(std::optional<double> given, std::optional<double> fromFile,
                const std::optional<std::string>& unreadable, const std::string& source,
                double fallback, const char* notPositive, const char* unreadableMessage) {
    // An unreadable saved value is ignored if the user gave one; otherwise it is refused, so that
    // the default does not silently take its place.
    if (!given && unreadable) {
        RefuseSettings(messages::FillAll(unreadableMessage, {source, *unreadable}));
    }
    const double value = given ? *given : fromFile ? *fromFile : fallback;
    // Applies to the value from whichever source. The negated comparison also catches NaN, and
    // isfinite catches infinity.
    if (!(value > 0) || !std::isfinite(value)) {
        RefuseSettings(notPositive);
    }
    return value;
}

// The box the model keeps a peak's quantity in: Tm within the points fitted, Im at or above
// zero, E and the kinetics' parameter within their bounds. `otherKinetics` is the message for a
// parameter the peak's kinetics does not have.
std::array<double, 2> ModelBox(const FitSettings& settings, int peak, PeakQuantity quantity,
                               double t0, double t1, const char* otherKinetics) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return {t0, t1};
    case PeakQuantity::Im:
        return {0, std::numeric_limits<double>::infinity()};
    case PeakQuantity::E:
        return {MinActivationEnergy, MaxActivationEnergy};
    default:
        break;
    }
    // Peak numbers count from one in the settings, while KineticsOfPeak counts from zero.
    const Kinetics kinetics = KineticsOfPeak(settings, peak - 1);
    const auto own = KineticParameterOf(kinetics);
    if (!own || own->quantity != quantity) {
        RefuseSettings(messages::FillAll(otherKinetics, {std::to_string(peak), HeldName(quantity),
                                                         NameOf(kinetics), HeldName(quantity),
                                                         NameOf(KineticsOf(quantity).value())}));
    }
    return {own->lowest, own->highest};
}

void CheckFixed(const std::vector<FixedParameter>& fixed, const FitSettings& settings, double t0,
                double t1, int highest) {
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        const FixedParameter& f = fixed[i];
        if (f.peak < 1 || f.peak > highest) {
            RefuseSettings(messages::FillAll(messages::FixedPeakMissing,
                                             {std::to_string(f.peak), std::to_string(highest)}));
        }
        // Looks only at earlier entries, so the second of two equal ones is refused.
        for (std::size_t j = 0; j < i; ++j) {
            if (fixed[j].peak == f.peak && fixed[j].quantity == f.quantity) {
                RefuseSettings(messages::FillAll(messages::FixedTwice,
                                                 {std::to_string(f.peak), HeldName(f.quantity)}));
            }
        }
        // The call matters for its refusal too: it throws when the quantity belongs to a kinetics
        // other than the peak's.
        const auto [lo, hi] =
            ModelBox(settings, f.peak, f.quantity, t0, t1, messages::FixedParameterOfOtherKinetics);
        // Tm gets a message of its own ahead of the general test below. Both tests are negated so
        // that NaN is refused as well.
        if (f.quantity == PeakQuantity::Tm && !(f.value >= lo && f.value <= hi)) {
            RefuseSettings(messages::FillAll(messages::FixedTmOutsideData,
                                             {std::to_string(f.peak), text::ShortestText(f.value),
                                              text::ShortestText(lo), text::ShortestText(hi)}));
        }
        if (!(f.value >= lo && f.value <= hi)) {
            RefuseSettings(messages::FillAll(messages::FixedValueOutOfRange,
                                             {std::to_string(f.peak), HeldName(f.quantity),
                                              text::ShortestText(f.value), text::ShortestText(lo),
                                              text::ShortestText(hi)}));
        }
    }
}

// A range narrows the model's box: it must be one (its lower end below its upper), meet the box,
// and hold the value where the same parameter is also held.
void CheckBounds(const FitSettings& settings, double t0, double t1, int highest) {
    const std::vector<ParameterBound>& bounds = settings.bounds;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const ParameterBound& b = bounds[i];
        const std::string peak = std::to_string(b.peak);
        const std::string name = HeldName(b.quantity);
        if (b.peak < 1 || b.peak > highest) {
            RefuseSettings(
                messages::FillAll(messages::BoundPeakMissing, {peak, std::to_string(highest)}));
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (bounds[j].peak == b.peak && bounds[j].quantity == b.quantity) {
                RefuseSettings(messages::FillAll(messages::BoundTwice, {peak, name}));
            }
        }
        const auto [lo, hi] =
            ModelBox(settings, b.peak, b.quantity, t0, t1, messages::BoundOfOtherKinetics);
        const std::string range = text::ShortestText(b.lower) + "–" + text::ShortestText(b.upper);
        // Infinite ends pass, so a range can be open on one side. A range of a single value, such
        // as 1 to 1, counts as empty.
        if (std::isnan(b.lower) || std::isnan(b.upper) || !(b.lower < b.upper)) {
            RefuseSettings(messages::FillAll(messages::BoundEmpty, {peak, name, range}));
        }
        // Touching is not enough: with Tm kept in 300 to 700, a range of 650 to 800 passes, but
        // 700 to 800 is refused because 700 < 700 is false.
        if (!(b.lower < hi && b.upper > lo)) {
            RefuseSettings(messages::FillAll(
                messages::BoundOutsideModel,
                {peak, name, range, text::ShortestText(lo), text::ShortestText(hi)}));
        }
        // The range's ends belong to it here, so a value held exactly on one of them passes.
        for (const FixedParameter& f : settings.fixed) {
            if (f.peak == b.peak && f.quantity == b.quantity &&
                !(f.value >= b.lower && f.value <= b.upper)) {
                RefuseSettings(messages::FillAll(messages::FixedOutsideBound,
                                                 {peak, name, text::ShortestText(f.value), range}));
            }
        }
    }
}

// The points within the fit range; refuses a range that is not one or holds no point.
PointSpan CheckRange(const MeasuredCurve& curve, const FitRange& range) {
    // An end left out is open and needs no check.
    for (const std::optional<double>& end : {range.lower, range.upper}) {
        if (end && !(*end > 0 && std::isfinite(*end))) {
            RefuseSettings(
                messages::FillAll(messages::FitRangeNotPositive, {text::ShortestText(*end)}));
        }
    }
    // For an open end the messages show the curve's own first or last temperature.
    const std::string lower = text::ShortestText(range.lower.value_or(curve.temperatures.front()));
    const std::string upper = text::ShortestText(range.upper.value_or(curve.temperatures.back()));
    if (range.lower && range.upper && !(*range.lower < *range.upper)) {
        RefuseSettings(messages::FillAll(messages::FitRangeInverted, {lower, upper}));
    }
    const PointSpan span = PointsWithin(curve.temperatures, range);
    // Refusing an empty span here lets CheckFit read the points at `first` and `last - 1` without
    // a test of its own.
    if (span.Size() == 0) {
        RefuseSettings(
            messages::FillAll(messages::FitRangeOutsideData,
                              {lower, upper, text::ShortestText(curve.temperatures.front()),
                               text::ShortestText(curve.temperatures.back())}));
    }
    return span;
}

} // namespace

// The background's parameters and each peak's block, less those held: a background of 2, blocks of
// 3 and 4 and 1 held give 2 - 1 + 3 + 4 = 8.
int FreeParameters(int peaks, const FitSettings& settings, Background background, int held) {
    int free = BackgroundModel::ParameterCount(background) - held;
    for (int k = 0; k < peaks; ++k) {
        free += PeakBlockSize(KineticsOfPeak(settings, k));
    }
    return free;
}

CheckedFit CheckFit(const MeasuredCurve& curve, const FitSettings& settings, StopPoll* stop) {
    const std::size_t n = curve.temperatures.size();
    // Must come before CheckPoints, which reads the first and last temperature.
    if (n < 3 || curve.values.size() != n) {
        throw EAnalysisError(
            messages::FillAll(messages::TooFewPointsInFile, {curve.source, std::to_string(n)}));
    }
    CheckPoints(curve, stop);
    CheckedFit checked;
    checked.heatingRate = Positive(
        settings.heatingRate, curve.heatingRate, curve.unreadableHeatingRate, curve.source,
        DefaultHeatingRate, messages::HeatingRateNotPositive, messages::UnreadableSavedHeatingRate);
    checked.area = Positive(settings.area, curve.area, curve.unreadableArea, curve.source,
                            DefaultArea, messages::AreaNotPositive, messages::UnreadableSavedArea);

    // A held Tm and the starts lie among the points fitted, as the solver bounds Tm to them.
    const PointSpan span = CheckRange(curve, settings.fitRange);
    const bool ranged = settings.fitRange.lower || settings.fitRange.upper;
    const double t0 = curve.temperatures[span.first];
    const double t1 = curve.temperatures[span.last - 1];
    // CheckPoints showed a span for the whole curve only; a narrow range may hold nothing but
    // points at one temperature.
    if (ranged && !(t1 > t0)) {
        RefuseSettings(messages::FillAll(messages::NoTemperatureSpan, {text::ShortestText(t0)}));
    }
    const int held = static_cast<int>(settings.fixed.size());
    // Points beyond LargestFittedPoints do not allow more parameters. The minimum is taken before
    // the conversion to int, so a huge count cannot overflow it.
    const int points = static_cast<int>(std::min<std::size_t>(span.Size(), LargestFittedPoints));
    if (settings.peakCount && (*settings.peakCount < 1 || *settings.peakCount > MaxPeakCount)) {
        RefuseSettings(messages::PeakCountOutOfRange);
    }
    // maxPeaks matters only to an automatic count, so it is not checked when a count is given.
    if (!settings.peakCount && (settings.maxPeaks < 1 || settings.maxPeaks > MaxPeakCount)) {
        RefuseSettings(messages::PeakCountOutOfRange);
    }
    // A kinetics for each peak sets the count.
    std::optional<int> peakCount = settings.peakCount;
    if (!settings.peakKinetics.empty()) {
        const int given = static_cast<int>(settings.peakKinetics.size());
        if (given > MaxPeakCount || (peakCount && *peakCount != given)) {
            RefuseSettings(messages::FillAll(
                messages::PeakKineticsCountMismatch,
                {std::to_string(given), peakCount ? std::to_string(*peakCount) : "13"}));
        }
        // From here on a list of kinetics acts like a count given by the user: three entries mean
        // exactly three peaks.
        peakCount = given;
    }
    // An automatic count must reach the highest peak with something held: values held on peaks 1
    // and 3 make 3 the lowest count.
    int lowest = 1;
    for (const FixedParameter& f : settings.fixed) {
        lowest = std::max(lowest, f.peak);
    }

    std::vector<Background> backgrounds;
    if (settings.background) {
        backgrounds = {*settings.background};
    } else {
        // The order matters: the first background has to fit the points or the check refuses,
        // while the second may be dropped.
        backgrounds = {Background::None, Background::Exponential};
    }
    // The count the points allow, each background in turn; a background they do not allow at
    // all is not tried (an automatic one), or refused.
    for (const Background background : backgrounds) {
        CheckedFit::Counts counts{background, lowest, 0};
        if (peakCount) {
            counts.lowest = counts.highest = *peakCount;
        } else {
            // Ends with the largest count whose free parameters the points can carry, or 0 if
            // there is none.
            for (int k = 1; k <= settings.maxPeaks; ++k) {
                if (points >= LeastPoints(FreeParameters(k, settings, background, held))) {
                    counts.highest = k;
                }
            }
            // At least one peak, so that the test below and its messages speak of a real model
            // even when the points allow none.
            counts.highest = std::max(counts.highest, 1);
            // The cap applies to the count only; a held peak numbered beyond the highest count is
            // still refused by CheckFixed.
            counts.lowest = std::min(std::max(counts.lowest, 1), MaxPeakCount);
        }
        const int free = FreeParameters(counts.highest, settings, background, held);
        if (points < LeastPoints(free) || counts.lowest > counts.highest) {
            // Skips a background only when an earlier one was accepted. Since the first one is
            // either accepted or refused, `counts` is not empty after the loop, and the result of
            // max_element can be dereferenced.
            if (backgrounds.size() > 1 && !checked.counts.empty()) {
                continue;
            }
            // Reached by an automatic count only: a value held on peak 4 where the points allow 3
            // peaks gives 4 > 3. A given count makes both equal.
            if (counts.lowest > counts.highest) {
                RefuseSettings(messages::FillAll(
                    messages::FixedPeakMissing,
                    {std::to_string(counts.lowest), std::to_string(counts.highest)}));
            }
            if (ranged) {
                RefuseSettings(
                    messages::FillAll(messages::TooFewPointsInFitRange,
                                      {text::ShortestText(settings.fitRange.lower.value_or(t0)),
                                       text::ShortestText(settings.fitRange.upper.value_or(t1)),
                                       std::to_string(points), std::to_string(counts.highest),
                                       std::to_string(free), std::to_string(LeastPoints(free))}));
            }
            RefuseSettings(
                messages::FillAll(messages::TooFewPointsForParameters,
                                  {std::to_string(points), std::to_string(counts.highest),
                                   std::to_string(free), std::to_string(LeastPoints(free))}));
        }
        checked.counts.push_back(counts);
    }

    // The largest count over all backgrounds kept, so a held or bounded peak is accepted if at
    // least one of them can have it.
    const int highest =
        std::max_element(checked.counts.begin(), checked.counts.end(),
                         [](const auto& a, const auto& b) { return a.highest < b.highest; })
            ->highest;
    // With an automatic count the number of starts is not limited here.
    if (peakCount && settings.startTemperatures.size() > static_cast<std::size_t>(*peakCount)) {
        RefuseSettings(messages::FillAll(
            messages::TooManyStarts,
            {std::to_string(settings.startTemperatures.size()), std::to_string(*peakCount)}));
    }
    // A held Tm first: the window also starts its peak there.
    CheckFixed(settings.fixed, settings, t0, t1, highest);
    CheckBounds(settings, t0, t1, highest);
    // Both ends are allowed, and the negated test refuses NaN.
    for (const double start : settings.startTemperatures) {
        if (!(start >= t0 && start <= t1)) {
            RefuseSettings(messages::FillAll(
                messages::StartOutsideData,
                {text::ShortestText(start), text::ShortestText(t0), text::ShortestText(t1)}));
        }
    }
    return checked;
}

} // namespace vorn::analysis
