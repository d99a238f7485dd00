#pragma once

#include "analysis/fit/CountFits.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/KineticsRefinement.h"

namespace vorn::analysis {

// The fit of `count` peaks of general order, searched in general order as a fit told that
// kinetics searches it, on the curve and background of `data` and `coarse` (the search's).
//
// An automatic choice searches in first order and takes the peaks into the other kinetics. A
// first-order fit of peaks of high order is far from them: their broad, symmetric shapes are
// met by first-order peaks of low E placed between them, and the general-order solves from
// there end in another optimum, a deviance hundreds above the one a general-order search
// reaches. The search costs what a fit told the kinetics costs, tens of milliseconds for a few
// peaks, a small part of the choice's trials.
TakenFit SearchInGeneralOrder(const CountFits& fits, const FitData& data, const FitData& coarse,
                              int count);

} // namespace vorn::analysis
