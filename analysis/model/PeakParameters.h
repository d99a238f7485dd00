#pragma once

#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"

namespace vorn::analysis {

// The parameters of one peak as the fit sees them: peak temperature Tm (K), peak height Im
// (any unit), activation energy E (eV), and the parameter of its kinetics
// (analysis/KineticParameters.h: b, alpha, R, sigma_E or w; unused in first order).
struct PeakParameters {
    double tm = 0;
    double im = 0;
    double e = 0;
    double parameter = 1;
    Kinetics kinetics = Kinetics::FirstOrder;
};

// The index of each parameter in a peak's gradient and in its block of the fit; the kinetics'
// own parameter, where it has one, comes last.
enum PeakParameterIndex { TmIndex = 0, ImIndex = 1, EIndex = 2, KineticIndex = 3 };

// The parameters of a fitted peak, to draw it again.
inline PeakParameters ParametersOf(const PeakResult& peak) {
    return {peak.tm, peak.im, peak.e, peak.parameter.value_or(1), peak.kinetics};
}

} // namespace vorn::analysis
