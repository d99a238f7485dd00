#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/fit/CountFits.h"
#include "analysis/fit/FitData.h"

#include <vector>

namespace vorn::analysis {

// The automatic choice of each peak's kinetics. First every kinetics for all peaks at once, then
// peak by peak in the order of their temperatures every kinetics on that peak, the others as
// chosen before; each trial is taken from the fit as it stands (TakeIntoKinetics) and described,
// the trial of every peak in general order also searched in that order (SearchInGeneralOrder)
// and the better of the two kept, and the sound fit of the lowest BIC (dispersion-scaled, as the
// automatic count compares) is kept for the next round. A kinetics adds a parameter to
// first order and must buy it with a better fit: BIC's penalty, ln n per parameter, says by how
// much. `tried` receives every trial, the chosen marked, peak 0 for the round of all peaks.
//
// `data` and `coarse` are the search's for the candidate's background; the candidate is the
// chosen fit of the peaks in the settings' kinetics. `trials`, when given, receives every fit a
// round took into other kinetics (the rivals of the model's uncertainty), `tried` in the same
// order marking them by `trialOf` (each entry of `tried` the index of its fit in `trials`, or -1
// for the fit the round started from).
Candidate ChooseKinetics(const CountFits& fits, const FitData& data, const FitData& coarse,
                         Candidate chosen, std::vector<KineticsTried>& tried,
                         std::vector<Candidate>* trials = nullptr,
                         std::vector<int>* trialOf = nullptr);

} // namespace vorn::analysis
