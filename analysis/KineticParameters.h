#pragma once

#include "analysis/FitSettings.h"

#include <optional>
#include <span>

namespace vorn::analysis {

// The parameter a kinetics adds to a peak's Tm, Im and E, and the box the fit keeps it in.
struct KineticParameter {
    PeakQuantity quantity;
    double lowest;
    double highest;
    // Where the fit starts it from when the search's first- or general-order peak is taken into
    // this kinetics: each start is solved, the best kept. They span the box's shapes: near the
    // first-order end, in the middle, near the other end.
    std::span<const double> starts;
};

// None for first order, which has no parameter of its own.
std::optional<KineticParameter> KineticParameterOf(Kinetics kinetics);

// The kinetics whose parameter this is; none for Tm, Im and E. The energy width belongs to both
// distributions: it answers the Gaussian one.
std::optional<Kinetics> KineticsOf(PeakQuantity quantity);

// Whether a peak of this kinetics has this parameter.
bool HasParameter(Kinetics kinetics, PeakQuantity quantity);

} // namespace vorn::analysis
