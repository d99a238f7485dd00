#pragma once

#include <ceres/cost_function.h>

namespace vorn::analysis {

// Residuals under the soft-L1 loss rho(s) = 2 a^2 (sqrt(1 + s / a^2) - 1) of s = r^2, written
// as residuals of least squares: r' = sign(r) sqrt(rho(r^2)), whose squares sum to the robust
// cost, with dr' = rho'(r^2) r / r' dr. A block of many points (one curve of a series fitted at
// once) keeps a loss for each point so, where Ceres applies its loss to a block's whole norm.
// Beyond a the residual grows as sqrt(2 a |r|): a spike weighs as little as it does in a curve
// fitted alone. Wraps `inner`, which must outlive it, with its parameter blocks.
class RobustResiduals final : public ceres::CostFunction {
public:
    RobustResiduals(const ceres::CostFunction& inner, double scale);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

private:
    const ceres::CostFunction& inner_;
    double scale_;
};

} // namespace vorn::analysis
