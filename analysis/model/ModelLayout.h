#pragma once

#include "analysis/FitSettings.h"
#include "analysis/model/PeakModel.h"

#include <vector>

namespace vorn::analysis {

// The parameters of a model of several peaks as the solver holds them, one flat vector: each
// peak's block (Tm, Im, E[, its kinetics' parameter]) in turn, then the background's
// (BackgroundModel). The one place that knows where a parameter stands: the search packs its
// starts here, the solver takes its blocks, the description of a solution unpacks them.
struct ModelLayout {
    // Each peak's kinetics, in the order of the blocks.
    std::vector<Kinetics> kinetics;
    int peakCount = 0;
    int backgroundSize = 0;

    ModelLayout(std::vector<Kinetics> peakKinetics, Background background);
    // `peaks` peaks of one kinetics.
    ModelLayout(int peaks, Kinetics kinetics, Background background);

    int Size() const { return BackgroundOffset() + backgroundSize; }
    int PeakSize(int peak) const { return PeakBlockSize(kinetics[static_cast<std::size_t>(peak)]); }
    int PeakOffset(int peak) const { return offsets_[static_cast<std::size_t>(peak)]; }
    int BackgroundOffset() const { return offsets_.back(); }
    // The index of one quantity of peak `peak` (from 0) in the flat vector; -1 where the peak's
    // kinetics has no such parameter.
    int IndexOf(int peak, PeakQuantity quantity) const;

    // Peak `peak`'s parameters from its block as the solver hands it over.
    PeakParameters PeakFromBlock(int peak, const double* block) const;
    // Peak `peak` (from 0) of a flat vector.
    PeakParameters Peak(const double* parameters, int peak) const;
    std::vector<PeakParameters> Peaks(const std::vector<double>& parameters) const;
    std::vector<double> BackgroundLevels(const std::vector<double>& parameters) const;
    // The flat vector of these peaks (as many as the layout has; each packed as the layout's
    // kinetics has it) and background levels.
    std::vector<double> Pack(const std::vector<PeakParameters>& peaks,
                             const std::vector<double>& background) const;

    // The blocks as Ceres takes them, pointing into `parameters`: one per peak, then the
    // background's when there is one.
    std::vector<double*> Blocks(std::vector<double>& parameters) const;
    std::vector<const double*> Blocks(const std::vector<double>& parameters) const;
    std::vector<int> BlockSizes() const;

private:
    // Where each peak's block starts, and after them the background's.
    std::vector<int> offsets_;
};

} // namespace vorn::analysis
