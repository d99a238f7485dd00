#pragma once

#include "analysis/fit/CountFits.h"
#include "analysis/fit/FitData.h"

namespace vorn::analysis {

// The E each peak's data allow where its standard error does not say it, for the fit an
// automatic choice kept (or the one fit asked for): a peak whose fit has another optimum about
// as good with E or the kinetics' parameter elsewhere (analysis/fit/OtherOptima.h) gets a
// Multimodal warning naming it, one whose profile likelihood of E is far flatter than its
// curvature (analysis/fit/EnergyProfile.h) a LikelihoodNotNormal warning; both give the peak its
// 95 % interval of E (PeakResult::eInterval), the hull of what each finds. The peaks stay
// sound: the data show them, only their E is uncertain, and every kinetics an automatic choice
// compares is judged by its best optimum alike, so the choice is made before.
//
// `data` and `coarse` are the search's for the candidate's background.
void AssessEnergyIntervals(Candidate& candidate, const CountFits& fits, const FitData& data,
                           const FitData& coarse);

} // namespace vorn::analysis
