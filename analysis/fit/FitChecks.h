#pragma once

#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"
#include "analysis/fit/StopPoll.h"

#include <vector>

namespace vorn::analysis {

// What the checks of a fit's curve and settings decide.
struct CheckedFit {
    double heatingRate = 0; // K/min
    double area = 0;        // mm^2
    // The peak counts to fit, lowest to highest, for each background to try.
    struct Counts {
        Background background = Background::None;
        int lowest = 1;
        int highest = 1;
    };
    std::vector<Counts> counts;
};

// The free parameters of a fit of `peaks` peaks of the settings' kinetics with the background,
// less the held ones.
int FreeParameters(int peaks, const FitSettings& settings, Background background, int held);

// A fit of p free parameters needs twice as many points: fewer leave the standard errors and the
// likelihood's comparison of peak counts without ground.
inline int LeastPoints(int freeParameters) {
    return 2 * freeParameters;
}

// Checks a curve (the reader's checks, for a curve a caller built: finite values, positive
// temperatures in increasing order, a temperature span) and the settings against it: the fit
// range must hold the points the fit needs, and a held Tm and the starts lie within it. Throws
// EAnalysisError for the curve, ESettingsError for settings it cannot be fitted with, and
// EFitCancelled when `stop` sees a request during the checks of a long curve.
CheckedFit CheckFit(const MeasuredCurve& curve, const FitSettings& settings,
                    StopPoll* stop = nullptr);

} // namespace vorn::analysis
