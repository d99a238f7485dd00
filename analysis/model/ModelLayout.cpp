/*
 * Maps between peaks with a background and the solver's flat vector. The constructor fixes the
 * block sizes, and every offset, copy and pointer list follows from them. Pack writes the order
 * that Peaks and BackgroundLevels read back, and Blocks and BlockSizes list the same blocks in the
 * same sequence, so these must change together.
 */
#include "analysis/model/ModelLayout.h"

#include "analysis/model/BackgroundModel.h"

namespace vorn::analysis {

// Two general-order peaks on a linear background give 2 * 4 + 2 = 10 parameters, with the
// background starting at index 8.
ModelLayout::ModelLayout(int peaks, Kinetics kinetics, Background background)
    : peakCount(peaks), peakSize(PeakBlockSize(kinetics)),
      backgroundSize(BackgroundModel::ParameterCount(background)) {}

// In first order, peak 1's E stands at 1 * 3 + 2 = 5. Ask for Order only when peakSize is 4: in a
// block of three that index already belongs to whatever follows.
int ModelLayout::IndexOf(int peak, PeakQuantity quantity) const {
    switch (quantity) {
    case PeakQuantity::Tm:
        return PeakOffset(peak) + TmIndex;
    case PeakQuantity::Im:
        return PeakOffset(peak) + ImIndex;
    case PeakQuantity::E:
        return PeakOffset(peak) + EIndex;
    case PeakQuantity::Order:
        return PeakOffset(peak) + OrderIndex;
    }
    return PeakOffset(peak) + EIndex;
}

// The order is read only from a block of four, because a first-order block ends after E.
PeakParameters ModelLayout::PeakFromBlock(const double* block) const {
    return {block[TmIndex], block[ImIndex], block[EIndex], peakSize > 3 ? block[OrderIndex] : 1.0};
}

PeakParameters ModelLayout::Peak(const double* parameters, int peak) const {
    return PeakFromBlock(parameters + PeakOffset(peak));
}

std::vector<PeakParameters> ModelLayout::Peaks(const std::vector<double>& parameters) const {
    std::vector<PeakParameters> peaks;
    for (int k = 0; k < peakCount; ++k) {
        peaks.push_back(Peak(parameters.data(), k));
    }
    return peaks;
}

std::vector<double> ModelLayout::BackgroundLevels(const std::vector<double>& parameters) const {
    return std::vector<double>(parameters.begin() + BackgroundOffset(),
                               parameters.begin() + BackgroundOffset() + backgroundSize);
}

// Counts are not checked here: with a number of peaks other than peakCount, the background would
// not start at BackgroundOffset().
std::vector<double> ModelLayout::Pack(const std::vector<PeakParameters>& peaks,
                                      const std::vector<double>& background) const {
    std::vector<double> flat;
    flat.reserve(static_cast<std::size_t>(Size()));
    for (const PeakParameters& peak : peaks) {
        flat.insert(flat.end(), {peak.tm, peak.im, peak.e});
        if (peakSize > 3) {
            flat.push_back(peak.order);
        }
    }
    flat.insert(flat.end(), background.begin(), background.end());
    return flat;
}

// The pointers go stale if the vector reallocates, so its size must be settled before this call.
std::vector<double*> ModelLayout::Blocks(std::vector<double>& parameters) const {
    std::vector<double*> blocks;
    for (int k = 0; k < peakCount; ++k) {
        blocks.push_back(&parameters[static_cast<std::size_t>(PeakOffset(k))]);
    }
    // Without a background, BackgroundOffset() equals Size(), so indexing there would run past the
    // last element.
    if (backgroundSize > 0) {
        blocks.push_back(&parameters[static_cast<std::size_t>(BackgroundOffset())]);
    }
    return blocks;
}

std::vector<const double*> ModelLayout::Blocks(const std::vector<double>& parameters) const {
    std::vector<const double*> blocks;
    for (int k = 0; k < peakCount; ++k) {
        blocks.push_back(&parameters[static_cast<std::size_t>(PeakOffset(k))]);
    }
    if (backgroundSize > 0) {
        blocks.push_back(&parameters[static_cast<std::size_t>(BackgroundOffset())]);
    }
    return blocks;
}

std::vector<int> ModelLayout::BlockSizes() const {
    std::vector<int> sizes(static_cast<std::size_t>(peakCount), peakSize);
    if (backgroundSize > 0) {
        sizes.push_back(backgroundSize);
    }
    return sizes;
}

} // namespace vorn::analysis
