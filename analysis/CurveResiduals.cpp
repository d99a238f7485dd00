/*
 * Sums the peaks and the background at each temperature, either as plain model values or as
 * weighted residuals with derivatives. ModelValues reads one flat parameter vector, while
 * CurveResiduals::Evaluate reads one array per block, as Ceres passes them. ModelLayout ties the
 * two together: it fixes the block order that the constructor declares to Ceres and that Evaluate
 * relies on.
 */
#include "analysis/CurveResiduals.h"

#include "analysis/BackgroundModel.h"
#include "analysis/PeakModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vorn::analysis {

namespace {

// A first-order block has only three entries, so its order is given as 1 instead of being read
// past the end.
PeakParameters PeakAt(const double* block, bool general) {
    return {block[TmIndex], block[ImIndex], block[EIndex], general ? block[OrderIndex] : 1.0};
}

} // namespace

ModelLayout::ModelLayout(const FitData& data, int peaks)
    : peakCount(peaks), peakSize(PeakBlockSize(data.kinetics)),
      backgroundSize(BackgroundModel::ParameterCount(data.background)) {}

std::vector<double> ModelValues(const FitData& data, const ModelLayout& layout,
                                const std::vector<double>& parameters) {
    const bool general = data.kinetics == Kinetics::GeneralOrder;
    std::vector<double> model(data.temperatures.size(), 0.0);
    for (int k = 0; k < layout.peakCount; ++k) {
        const PeakModel peak(PeakAt(&parameters[layout.PeakOffset(k)], general), data.t0, general);
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] += peak.Evaluate(data.temperatures[i], nullptr);
        }
    }
    const BackgroundModel background(data.background, data.t0, data.t1);
    for (std::size_t i = 0; i < model.size(); ++i) {
        model[i] += background.Evaluate(parameters.data() + layout.BackgroundOffset(),
                                        data.temperatures[i], nullptr);
    }
    return model;
}

// The data are held by reference and must outlive this object; the layout is copied.
CurveResiduals::CurveResiduals(const FitData& data, const ModelLayout& layout, std::size_t first,
                               std::size_t count)
    : data_(data), layout_(layout), first_(first), count_(count) {
    set_num_residuals(static_cast<int>(count));
    for (int k = 0; k < layout.peakCount; ++k) {
        mutable_parameter_block_sizes()->push_back(layout.peakSize);
    }
    // Without a background no block is declared, so Evaluate must not read parameters[peakCount]
    // then.
    if (layout.backgroundSize > 0) {
        mutable_parameter_block_sizes()->push_back(layout.backgroundSize);
    }
}

bool CurveResiduals::Evaluate(double const* const* parameters, double* residuals,
                              double** jacobians) const {
    const bool general = data_.kinetics == Kinetics::GeneralOrder;
    const int peakSize = layout_.peakSize;
    std::vector<PeakModel> peaks;
    peaks.reserve(layout_.peakCount);
    for (int k = 0; k < layout_.peakCount; ++k) {
        peaks.emplace_back(PeakAt(parameters[k], general), data_.t0, general);
    }
    const BackgroundModel background(data_.background, data_.t0, data_.t1);
    const double* backgroundParameters =
        layout_.backgroundSize > 0 ? parameters[layout_.peakCount] : nullptr;

    std::array<double, 4> gradient{};
    // Lets later rows skip a peak that has died away, which relies on temperatures rising from row
    // to row.
    std::vector<char> ended(layout_.peakCount, 0);
    for (std::size_t row = 0; row < count_; ++row) {
        const std::size_t i = first_ + row;
        const double t = data_.temperatures[i];
        const double w = data_.weights[i];
        double model = 0;
        for (int k = 0; k < layout_.peakCount; ++k) {
            // Ceres passes no jacobians when it wants residuals only, and a null entry for a block
            // held constant.
            double* const jacobian = jacobians != nullptr ? jacobians[k] : nullptr;
            if (ended[k]) {
                // The solver reads every row of a requested jacobian, so a skipped peak must still
                // write its zeros.
                if (jacobian != nullptr) {
                    std::fill_n(jacobian + row * peakSize, peakSize, 0.0);
                }
                continue;
            }
            const double value =
                peaks[k].Evaluate(t, jacobian != nullptr ? gradient.data() : nullptr);
            model += value;
            // Past its maximum a peak only falls: once it is zero it stays zero.
            ended[k] = value == 0 && t > peaks[k].PeakTemperature();
            if (jacobian != nullptr) {
                for (int j = 0; j < peakSize; ++j) {
                    // Row-major, one row per point: with peakSize 3, row 2 fills entries 6 to 8.
                    // The weight applies here as it does to the residual.
                    jacobian[row * peakSize + j] = w * gradient[j];
                }
            }
        }
        if (backgroundParameters != nullptr) {
            double* const jacobian = jacobians != nullptr ? jacobians[layout_.peakCount] : nullptr;
            model += background.Evaluate(backgroundParameters, t,
                                         jacobian != nullptr ? gradient.data() : nullptr);
            if (jacobian != nullptr) {
                for (int j = 0; j < layout_.backgroundSize; ++j) {
                    jacobian[row * layout_.backgroundSize + j] = w * gradient[j];
                }
            }
        }
        residuals[row] = w * (model - data_.values[i]);
        // False tells Ceres that the evaluation failed, so a trial step leading here is rejected
        // instead of spreading an infinity or NaN.
        if (!std::isfinite(residuals[row])) {
            return false;
        }
    }
    return true;
}

} // namespace vorn::analysis
