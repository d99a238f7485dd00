/*
 * Classifies the warnings attached to a fit and looks up a peak's stored lifetime. The three
 * warning functions depend on the code alone, not on a peak's numbers, and none of them keeps
 * state. Disqualifies and Unphysical pick out disjoint sets of codes, so a caller that wants to
 * pass over both kinds must ask both.
 */
#include "analysis/FitResult.h"

namespace vorn::analysis {

// The pointer is to a string literal, so it stays valid for the whole run and must not be freed.
const char* WarningCodeName(WarningCode code) {
    switch (code) {
    case WarningCode::EmptyPeak:
        return "empty_peak";
    case WarningCode::AtBound:
        return "at_bound";
    case WarningCode::OutsideData:
        return "outside_data";
    case WarningCode::Unresolved:
        return "unresolved";
    case WarningCode::Coincident:
        return "coincident";
    case WarningCode::NoStandardErrors:
        return "no_standard_errors";
    case WarningCode::NegativeBackground:
        return "negative_background";
    case WarningCode::PartlyOutside:
        return "partly_outside";
    case WarningCode::ImplausibleFrequency:
        return "implausible_frequency";
    case WarningCode::PointsReordered:
        return "points_reordered";
    case WarningCode::NotCounts:
        return "not_counts";
    case WarningCode::SignFlipped:
        return "sign_flipped";
    case WarningCode::Multimodal:
        return "multimodal";
    case WarningCode::LikelihoodNotNormal:
        return "likelihood_not_normal";
    case WarningCode::LineNotStraight:
        return "line_not_straight";
    case WarningCode::CurveNotFitted:
        return "curve_not_fitted";
    case WarningCode::AboveNoise:
        return "above_noise";
    case WarningCode::MissesMaximum:
        return "misses_maximum";
    case WarningCode::NeighbourCut:
        return "neighbour_cut";
    case WarningCode::ImplausibleParameter:
        return "implausible_parameter";
    case WarningCode::FrequencyAtLimit:
        return "frequency_at_limit";
    }
    // Reached only by a value that is no enumerator; with no default above, a compiler's switch
    // warning can point out a code added without a name.
    return "";
}

bool Disqualifies(WarningCode code) {
    switch (code) {
    case WarningCode::EmptyPeak:
    case WarningCode::AtBound:
    case WarningCode::OutsideData:
    case WarningCode::Unresolved:
    case WarningCode::Coincident:
    case WarningCode::NoStandardErrors:
    case WarningCode::NegativeBackground:
        return true;
    // These leave the peak determined; ImplausibleFrequency and ImplausibleParameter are caught by
    // Unphysical instead.
    case WarningCode::PointsReordered:
    case WarningCode::NotCounts:
    case WarningCode::SignFlipped:
    case WarningCode::Multimodal:
    case WarningCode::LikelihoodNotNormal:
    case WarningCode::PartlyOutside:
    case WarningCode::ImplausibleFrequency:
    case WarningCode::LineNotStraight:
    case WarningCode::CurveNotFitted:
    case WarningCode::AboveNoise:
    case WarningCode::MissesMaximum:
    case WarningCode::NeighbourCut:
    case WarningCode::ImplausibleParameter:
    case WarningCode::FrequencyAtLimit:
        return false;
    }
    return false;
}

// FrequencyAtLimit is not included: a frequency held at the limit gives false here and in
// Disqualifies.
bool Unphysical(WarningCode code) {
    return code == WarningCode::ImplausibleFrequency || code == WarningCode::ImplausibleParameter;
}

// The pointer refers into peak.lifetimes, so it dangles once the peak is destroyed or that vector
// reallocates.
const TrapLifetime* LifetimeOf(const PeakResult& peak, double temperature) {
    for (const TrapLifetime& lifetime : peak.lifetimes) {
        // Exact comparison: pass the very double stored, since 300.0001 does not find 300. Of
        // duplicates the first is returned, and NaN matches nothing.
        if (lifetime.temperature == temperature) {
            return &lifetime;
        }
    }
    // Also the result for an empty list, so callers must test for null.
    return nullptr;
}

} // namespace vorn::analysis
