#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitSettings.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"
#include "analysis/fit/PeakSearch.h"

#include <vector>

namespace vorn::analysis {

// The search places peaks of first (or general) order, whose shapes it knows cheaply. A peak of
// another kinetics has the same Tm, Im and E to start from: each kinetics is parametrised by its
// maximum, so the search's peak is where that kinetics' peak stands too, and only the kinetics'
// own parameter is new. It starts from the one the searched peak's order suggests, where it has
// one, and from each of the kinetics' starts (KineticParameter::starts, one of them near the
// first-order end, so that the taken peak fits at least as well as the search's), each solved on
// the search's averaged points, and the best is polished on every point.
//
// `kinetics` gives each peak's kinetics in the order of their temperatures; `fixed` are the
// settings' held parameters (counted as the search counts them). `data` and `coarse` are the
// search's; the returned data are `data` with each peak's kinetics (FitData::peakKinetics, in
// the order of the fit's blocks). Throws EFitCancelled when the observer asks to stop.
struct TakenFit {
    FitData data;
    CountFit fit;
};
TakenFit TakeIntoKinetics(const FitData& data, const FitData& coarse, const CountFit& found,
                          const std::vector<Kinetics>& kinetics,
                          const std::vector<FixedParameter>& fixed, FitObserver* observer);

// Whether the search's peaks must be taken into other kinetics: some peak's kinetics is not that
// of the search.
bool NeedsTaking(const std::vector<Kinetics>& kinetics, Kinetics searched);

// The kinetics the search places its peaks in: general order when every peak is of general
// order, else first order (the peaks of other kinetics start at the width the search found,
// which a general-order search would only buy at twice the time).
Kinetics SearchKinetics(const FitSettings& settings);

// Each peak's kinetics, in the order of their temperatures, for a fit of `count` peaks.
std::vector<Kinetics> KineticsOfPeaks(const FitSettings& settings, int count);

} // namespace vorn::analysis
