/*
 * Turns measured points and a set of parameters into the weighted residuals and exact derivatives
 * that Ceres asks for, and sums the same model curve for callers that hold a flat parameter
 * vector. Evaluate answers from the kept last point when it can; otherwise Compute fills the kept
 * arrays and the answer is copied out of them. Compute builds the peaks once, then goes row by
 * row: model value and model derivatives first, then ResidualAt, whose slope turns those into the
 * residual's derivatives. The kept arrays change inside const methods without a lock, so one
 * object must not be evaluated on two threads at once.
 */
#include "analysis/fit/CurveResiduals.h"

#include "analysis/fit/Likelihood.h"
#include "analysis/model/BackgroundModel.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vorn::analysis {

// The slope is the residual's derivative by the model value, which Compute needs for the chain
// rule. In least squares it is the weight alone: w = 0.5, y = 10 and model = 12 give value 1 and
// slope 0.5. The Poisson slope changes with the model value, so it has to be taken anew for each
// point.
PointResidual ResidualAt(const FitData& data, std::size_t i, double model) {
    const double w = data.weights[i];
    if (data.likelihood == Likelihood::Poisson) {
        const PoissonResidual r = DevianceResidual(data.values[i], model, data.poissonFloor);
        return {w * r.value, w * r.slope};
    }
    return {w * (model - data.values[i]), w};
}

// The factor 2 undoes the half in Ceres' cost, which is half the sum of squares. With scale 100 a
// cost of 0.5 becomes 10000 in least squares and 100 for the deviance.
double NaturalObjective(const FitData& data, double cost) {
    // Residuals are in the scaled unit: squares carry the scale twice, the deviance (linear in
    // the counts) once.
    return data.likelihood == Likelihood::Poisson ? 2 * cost * data.scale
                                                  : 2 * cost * data.scale * data.scale;
}

// Values only, without weights: the null gradient arguments leave out the derivatives. The
// parameters are one flat vector here, cut up by the layout's offsets, where Evaluate gets a
// pointer for each block.
std::vector<double> ModelValues(const FitData& data, const ModelLayout& layout,
                                const std::vector<double>& parameters) {
    std::vector<double> model(data.temperatures.size(), 0.0);
    for (int k = 0; k < layout.peakCount; ++k) {
        const PeakModel peak(layout.Peak(parameters.data(), k), data.heatingStart,
                             data.heating.get());
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] += data.heating ? peak.EvaluateAtTime(data.times[i], nullptr)
                                     : peak.Evaluate(data.temperatures[i], nullptr);
        }
    }
    const BackgroundModel background(data.background, data.fitFrom, data.fitTo);
    for (std::size_t i = 0; i < model.size(); ++i) {
        model[i] += background.Evaluate(parameters.data() + layout.BackgroundOffset(),
                                        data.temperatures[i], nullptr);
    }
    return model;
}

// The data are kept by reference and must outlive this object; the layout is copied. Ceres sizes
// its arrays by the residual count and block sizes set here, so the sizes must stay those that
// Compute writes.
CurveResiduals::CurveResiduals(const FitData& data, const ModelLayout& layout, std::size_t first,
                               std::size_t count, StopPoll* stop)
    : data_(data), layout_(layout), first_(first), count_(count), stop_(stop) {
    set_num_residuals(static_cast<int>(count));
    *mutable_parameter_block_sizes() = layout.BlockSizes();
}

// The comparison is exact on purpose: with a tolerance, a small step would get the residuals of
// the point before it. A NaN equals nothing, so such a point is computed again.
bool CurveResiduals::SameAsKept(double const* const* parameters) const {
    if (!kept_) {
        return false;
    }
    std::size_t at = 0;
    const auto& sizes = parameter_block_sizes();
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        for (int j = 0; j < sizes[b]; ++j, ++at) {
            if (keptParameters_[at] != parameters[b][j]) {
                return false;
            }
        }
    }
    return true;
}

bool CurveResiduals::Evaluate(double const* const* parameters, double* residuals,
                              double** jacobians) const {
    // Asked before the kept point is looked at, so that after a stop request even a repeated point
    // fails.
    if (stop_ != nullptr && stop_->Requested()) {
        return false;
    }
    const auto& sizes = parameter_block_sizes();
    if (SameAsKept(parameters) && (jacobians == nullptr || keptWithJacobians_)) {
        std::copy(keptResiduals_.begin(), keptResiduals_.end(), residuals);
        if (jacobians != nullptr) {
            for (std::size_t b = 0; b < sizes.size(); ++b) {
                // Ceres passes a null pointer for a block whose derivatives it does not need, such
                // as one held constant, so each block is tested by itself.
                if (jacobians[b] != nullptr) {
                    std::copy(keptJacobians_[b].begin(), keptJacobians_[b].end(), jacobians[b]);
                }
            }
        }
        return true;
    }
    // Derivatives are worth their cost whenever the solver may come back for them: always.
    keptJacobians_.resize(sizes.size());
    std::vector<double*> all(sizes.size());
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        // Each block is stored by rows, one row per point: 200 points of a peak with 4 parameters
        // take 800 numbers. All blocks are filled, also those the caller left out, so that a later
        // request at this point is only a copy.
        keptJacobians_[b].resize(count_ * static_cast<std::size_t>(sizes[b]));
        all[b] = keptJacobians_[b].data();
    }
    keptResiduals_.resize(count_);
    // Dropped before Compute writes over the kept arrays. If Compute fails halfway, they hold a
    // mix of old and new rows, and a later call at the old parameters would otherwise be answered
    // from it.
    kept_ = false;
    if (!Compute(parameters, keptResiduals_.data(), all.data())) {
        return false;
    }
    keptParameters_.clear();
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        keptParameters_.insert(keptParameters_.end(), parameters[b], parameters[b] + sizes[b]);
    }
    kept_ = true;
    keptWithJacobians_ = true;
    std::copy(keptResiduals_.begin(), keptResiduals_.end(), residuals);
    if (jacobians != nullptr) {
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            if (jacobians[b] != nullptr) {
                std::copy(keptJacobians_[b].begin(), keptJacobians_[b].end(), jacobians[b]);
            }
        }
    }
    return true;
}

// False means that the point has no usable model: a peak could not be built, or a residual is not
// finite. The output arrays may then be partly written.
bool CurveResiduals::Compute(double const* const* parameters, double* residuals,
                             double** jacobians) const {
    std::vector<PeakModel> peaks;
    std::vector<int> peakSizes;
    peaks.reserve(layout_.peakCount);
    try {
        for (int k = 0; k < layout_.peakCount; ++k) {
            peaks.emplace_back(layout_.PeakFromBlock(k, parameters[k]), data_.heatingStart,
                               data_.heating.get());
            peakSizes.push_back(layout_.PeakSize(k));
        }
    } catch (const std::domain_error&) {
        // Parameters where a model's maximum condition has no root the solver could bracket
        // (a distribution of energies so wide at a Tm so near T0 that no frequency puts its
        // maximum there): a step the solver must not take, as Ceres takes a failed evaluation.
        return false;
    } catch (const std::runtime_error&) {
        // Boost's root finders' evaluation errors (no convergence) alike.
        return false;
    }
    const BackgroundModel background(data_.background, data_.fitFrom, data_.fitTo);
    // The background's block comes after those of the peaks. A layout without background
    // parameters has no such block, so the index must not be read then.
    const double* backgroundParameters =
        layout_.backgroundSize > 0 ? parameters[layout_.peakCount] : nullptr;

    // Set for a peak once its high-temperature tail has reached exactly zero; the rows after it
    // skip its evaluation. This counts on temperatures that rise from row to row, which is why a
    // measured heating does not use it.
    std::vector<char> ended(layout_.peakCount, 0);
    const bool measured = data_.heating != nullptr;
    for (std::size_t row = 0; row < count_; ++row) {
        const std::size_t i = first_ + row;
        const double t = data_.temperatures[i];
        // The rows first get the model's derivatives; the residual's slope in the model value,
        // known once the whole model is, multiplies them after.
        double model = 0;
        for (int k = 0; k < layout_.peakCount; ++k) {
            double* const jacobian = jacobians != nullptr ? jacobians[k] : nullptr;
            const int peakSize = peakSizes[static_cast<std::size_t>(k)];
            if (ended[k]) {
                // The zeros have to be written: the kept arrays are reused, and this row still
                // holds the derivatives of the point before.
                if (jacobian != nullptr) {
                    std::fill_n(jacobian + row * peakSize, peakSize, 0.0);
                }
                continue;
            }
            // Start of this point's row in the peak's block: row 3 of a peak with 4 parameters
            // begins at entry 12.
            double* const gradient = jacobian != nullptr ? jacobian + row * peakSize : nullptr;
            if (measured) {
                // A measured heating may hold or fall back: no point ends a peak for the next.
                model += peaks[k].EvaluateAtTime(data_.times[i], gradient);
                continue;
            }
            const double value = peaks[k].Evaluate(t, gradient);
            model += value;
            // Past its maximum a peak only falls: once it is zero it stays zero.
            ended[k] = value == 0 && t > peaks[k].PeakTemperature();
        }
        double* const backgroundJacobian =
            jacobians != nullptr && backgroundParameters != nullptr &&
                    jacobians[layout_.peakCount] != nullptr
                ? jacobians[layout_.peakCount] + row * layout_.backgroundSize
                : nullptr;
        if (backgroundParameters != nullptr) {
            model += background.Evaluate(backgroundParameters, t, backgroundJacobian);
        }
        const PointResidual r = ResidualAt(data_, i, model);
        residuals[row] = r.value;
        // An infinite or NaN residual fails the whole evaluation, so that the solver turns the
        // step down instead of working with it.
        if (!std::isfinite(r.value)) {
            return false;
        }
        if (jacobians != nullptr) {
            for (int k = 0; k < layout_.peakCount; ++k) {
                if (jacobians[k] != nullptr) {
                    const int peakSize = peakSizes[static_cast<std::size_t>(k)];
                    for (int j = 0; j < peakSize; ++j) {
                        // Chain rule: the row held the model's derivatives, and times the slope it
                        // holds the residual's.
                        jacobians[k][row * peakSize + j] *= r.slope;
                    }
                }
            }
            if (backgroundJacobian != nullptr) {
                for (int j = 0; j < layout_.backgroundSize; ++j) {
                    backgroundJacobian[j] *= r.slope;
                }
            }
        }
    }
    return true;
}

} // namespace vorn::analysis
