#pragma once

#include "analysis/FitSettings.h"

#include <vector>

namespace vorn::analysis {

// The curve as the solver sees it: values divided by `scale` (the largest value), so that
// peak heights are near 1 whatever the unit, and one weight per point (1/sigma, in the same
// scaled unit).
struct FitData {
    std::vector<double> temperatures;
    std::vector<double> values;
    std::vector<double> weights;
    double scale = 1;
    double t0 = 0;
    double t1 = 0;
    Kinetics kinetics = Kinetics::FirstOrder;
    Background background = Background::None;
    bool robust = false;
    double robustScale = 1; // where the soft-L1 loss turns from squares to absolute values
};

inline int PeakBlockSize(Kinetics kinetics) {
    return kinetics == Kinetics::GeneralOrder ? 4 : 3;
}

// The parameters of a model with `peakCount` peaks, one flat vector: each peak's block
// (Tm, Im, E[, b]) in turn, then the background's.
struct ModelLayout {
    int peakCount = 0;
    int peakSize = 3;
    int backgroundSize = 0;

    ModelLayout(const FitData& data, int peaks);
    int Size() const { return peakCount * peakSize + backgroundSize; }
    int PeakOffset(int peak) const { return peak * peakSize; }
    int BackgroundOffset() const { return peakCount * peakSize; }
};

// The model at each temperature of the data, and its parts.
std::vector<double> ModelValues(const FitData& data, const ModelLayout& layout,
                                const std::vector<double>& parameters);

} // namespace vorn::analysis
