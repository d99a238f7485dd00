#pragma once

#include "analysis/FitObserver.h"
#include "analysis/FitResult.h"
#include "analysis/FitSettings.h"
#include "analysis/fit/FitChecks.h"
#include "analysis/fit/FitData.h"
#include "analysis/fit/MeasuredNoise.h"
#include "analysis/fit/PeakDictionary.h"
#include "analysis/fit/PeakSearch.h"
#include "analysis/fit/PrepareFit.h"

#include <cstddef>
#include <vector>

namespace vorn::analysis {

// One fitted count with one background, described and judged, and the fit it describes: the
// solution in the blocks of its peaks' kinetics, and which of the fit's backgrounds it has.
struct Candidate {
    FitResult result;
    std::vector<FitWarning> warnings;
    bool degenerate = false;
    CountFit fit;
    std::vector<Kinetics> blockKinetics;
    std::size_t backgroundIndex = 0;
};

// Whether a fit cannot compete in an automatic choice: one with a degenerate or an unphysical
// peak, or a background of counts below zero.
bool Unsound(const std::vector<FitWarning>& warnings);

// The candidate that an automatic choice keeps: among those without a degenerate peak the
// smallest of `bic`; when every one has one, the smallest of all (its warnings say why).
std::size_t Choose(const std::vector<Candidate>& candidates, const std::vector<double>& bic);

// The fits of every count of one background, from the lowest up, each searched, described and
// judged. An automatic count stops where more peaks gain nothing: after CountsWithoutGain counts
// in a row that lower no BIC; after one, once the count before fits the curve to its noise; or
// after CountsWithoutGain with a degenerate peak following a sound one.
struct CountFits {
    const FittedPoints& points;
    const FitSettings& settings;
    const CheckedFit& checked;
    const PeakDictionary& dictionary;
    Likelihood likelihood;
    double largestValue;
    FitObserver* observer;
    int countTotal;
    // The curve's noise measured without a model, which the peaks' warnings judge by.
    const MeasuredNoise* noise = nullptr;

    std::vector<Candidate> operator()(const CheckedFit::Counts& counts, const FitData& data,
                                      const FitData& coarse, int firstIndex) const;

    // A fit described (DescribeSolution) and judged (its peaks' warnings); `data` has the fit's
    // kinetics.
    Candidate Describe(const FitData& data, const CountFit& fit) const;
};

} // namespace vorn::analysis
