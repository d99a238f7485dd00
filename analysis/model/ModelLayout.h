#pragma once

#include "analysis/FitSettings.h"
#include "analysis/model/PeakModel.h"

#include <vector>

namespace vorn::analysis {

// The parameters of a model with `peakCount` peaks as the solver holds them, one flat vector:
// each peak's block (Tm, Im, E[, b]) in turn, then the background's (BackgroundModel). The one
// place that knows where a parameter stands: the search packs its starts here, the solver takes
// its blocks, the description of a solution unpacks them.
struct ModelLayout {
    int peakCount = 0;
    int peakSize = 3;
    int backgroundSize = 0;

    ModelLayout(int peaks, Kinetics kinetics, Background background);

    int Size() const { return peakCount * peakSize + backgroundSize; }
    int PeakOffset(int peak) const { return peak * peakSize; }
    int BackgroundOffset() const { return peakCount * peakSize; }
    // The index of one quantity of peak `peak` (from 0) in the flat vector.
    int IndexOf(int peak, PeakQuantity quantity) const;

    // One peak's block as the solver hands it over; b is 1 in first order.
    PeakParameters PeakFromBlock(const double* block) const;
    // Peak `peak` (from 0) of a flat vector.
    PeakParameters Peak(const double* parameters, int peak) const;
    std::vector<PeakParameters> Peaks(const std::vector<double>& parameters) const;
    std::vector<double> BackgroundLevels(const std::vector<double>& parameters) const;
    // The flat vector of these peaks (as many as the layout has) and background levels.
    std::vector<double> Pack(const std::vector<PeakParameters>& peaks,
                             const std::vector<double>& background) const;

    // The blocks as Ceres takes them, pointing into `parameters`: one per peak, then the
    // background's when there is one.
    std::vector<double*> Blocks(std::vector<double>& parameters) const;
    std::vector<const double*> Blocks(const std::vector<double>& parameters) const;
    std::vector<int> BlockSizes() const;
};

inline int PeakBlockSize(Kinetics kinetics) {
    return kinetics == Kinetics::GeneralOrder ? 4 : 3;
}

} // namespace vorn::analysis
