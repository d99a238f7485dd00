/*
 * Translates between a model's separate peaks and background levels and the one flat vector that a
 * solver works on. The constructor turns the block sizes into offsets, and the packing, unpacking
 * and block methods all find their places through those offsets, so a change to a block's contents
 * must be made in each of them alike.
 */
#include "analysis/model/ModelLayout.h"

#include "analysis/KineticParameters.h"
#include "analysis/model/BackgroundModel.h"

namespace vorn::analysis {

// `peakCount` is read from `kinetics` after the argument has been moved into it, which relies on
// `kinetics` being declared first in the struct.
ModelLayout::ModelLayout(std::vector<Kinetics> peakKinetics, Background background)
    : kinetics(std::move(peakKinetics)), peakCount(static_cast<int>(kinetics.size())),
      backgroundSize(BackgroundModel::ParameterCount(background)) {
    int offset = 0;
    for (const Kinetics k : kinetics) {
        offsets_.push_back(offset);
        offset += PeakBlockSize(k);
    }
    // One offset more than there are peaks: blocks of 3 and 4 values give 0, 3, 7, and the
    // background starts at 7. With no peaks the list is still {0}, so BackgroundOffset has an
    // entry to read.
    offsets_.push_back(offset);
}

ModelLayout::ModelLayout(int peaks, Kinetics kinetics, Background background)
    : ModelLayout(std::vector<Kinetics>(static_cast<std::size_t>(peaks), kinetics), background) {}

int ModelLayout::IndexOf(int peak, PeakQuantity quantity) const {
    switch (quantity) {
    case PeakQuantity::Tm:
        return PeakOffset(peak) + TmIndex;
    case PeakQuantity::Im:
        return PeakOffset(peak) + ImIndex;
    case PeakQuantity::E:
        return PeakOffset(peak) + EIndex;
    default:
        break;
    }
    // Tm, Im and E have fixed slots in each block; any other quantity shares the single slot after
    // them, if the peak's kinetics has it.
    return HasParameter(kinetics[static_cast<std::size_t>(peak)], quantity)
               ? PeakOffset(peak) + KineticIndex
               : -1;
}

PeakParameters ModelLayout::PeakFromBlock(int peak, const double* block) const {
    const Kinetics k = kinetics[static_cast<std::size_t>(peak)];
    // A block without a fourth value must not be read at that index, so the parameter is filled
    // with 1.
    return {block[TmIndex], block[ImIndex], block[EIndex],
            PeakBlockSize(k) > KineticIndex ? block[KineticIndex] : 1.0, k};
}

PeakParameters ModelLayout::Peak(const double* parameters, int peak) const {
    return PeakFromBlock(peak, parameters + PeakOffset(peak));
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

// Needs at least `peakCount` peaks, and exactly `backgroundSize` levels for the result to have
// Size() values.
std::vector<double> ModelLayout::Pack(const std::vector<PeakParameters>& peaks,
                                      const std::vector<double>& background) const {
    std::vector<double> flat;
    flat.reserve(static_cast<std::size_t>(Size()));
    for (int k = 0; k < peakCount; ++k) {
        const PeakParameters& peak = peaks[static_cast<std::size_t>(k)];
        flat.insert(flat.end(), {peak.tm, peak.im, peak.e});
        if (PeakSize(k) > KineticIndex) {
            flat.push_back(peak.parameter);
        }
    }
    flat.insert(flat.end(), background.begin(), background.end());
    return flat;
}

// The pointers refer to the vector's own storage, so they hold only until it is resized or
// destroyed.
std::vector<double*> ModelLayout::Blocks(std::vector<double>& parameters) const {
    std::vector<double*> blocks;
    for (int k = 0; k < peakCount; ++k) {
        blocks.push_back(&parameters[static_cast<std::size_t>(PeakOffset(k))]);
    }
    // With no background its offset equals the vector's size, so there is no element to point to
    // and the block is left out.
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

// Follows the same order and the same omission as Blocks, so that the two lists pair up entry by
// entry.
std::vector<int> ModelLayout::BlockSizes() const {
    std::vector<int> sizes;
    for (int k = 0; k < peakCount; ++k) {
        sizes.push_back(PeakSize(k));
    }
    if (backgroundSize > 0) {
        sizes.push_back(backgroundSize);
    }
    return sizes;
}

} // namespace vorn::analysis
