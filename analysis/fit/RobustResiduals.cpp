/*
 * Lets the wrapped cost function fill the caller's arrays, then rescales them in place, residual
 * by residual, so that values and derivatives describe the same robust loss.
 */
#include "analysis/fit/RobustResiduals.h"

#include <cmath>

namespace vorn::analysis {

RobustResiduals::RobustResiduals(const ceres::CostFunction& inner, double scale)
    : inner_(inner), scale_(scale) {
    // Ceres sizes the arrays it passes to Evaluate from these, so they must match the inner
    // function's.
    set_num_residuals(inner.num_residuals());
    *mutable_parameter_block_sizes() = inner.parameter_block_sizes();
}

bool RobustResiduals::Evaluate(double const* const* parameters, double* residuals,
                               double** jacobians) const {
    if (!inner_.Evaluate(parameters, residuals, jacobians)) {
        return false;
    }
    const double a2 = scale_ * scale_;
    const int n = num_residuals();
    const std::vector<int32_t>& sizes = parameter_block_sizes();
    for (int i = 0; i < n; ++i) {
        const double r = residuals[i];
        const double root = std::sqrt(1 + r * r / a2);
        // With scale 1 and r = 2.83, root is 3, robust 2 and slope 2.83 / 2 / 3 = 0.47.
        const double robust = std::sqrt(2 * a2 * (root - 1));
        // d r' / d r = rho'(r^2) r / r' = (r / r') / root; 1 at r = 0.
        const double slope = robust > 0 ? std::abs(r) / robust / root : 1.0;
        residuals[i] = r < 0 ? -robust : robust;
        if (jacobians == nullptr) {
            continue;
        }
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            // Ceres passes null for a block whose derivatives it does not need.
            if (jacobians[b] == nullptr) {
                continue;
            }
            for (int j = 0; j < sizes[b]; ++j) {
                // Jacobians are row-major: row i belongs to residual i alone, so one slope scales
                // it.
                jacobians[b][i * sizes[b] + j] *= slope;
            }
        }
    }
    return true;
}

} // namespace vorn::analysis
