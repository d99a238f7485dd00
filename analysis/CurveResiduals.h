#pragma once

#include "analysis/FitData.h"

#include <ceres/cost_function.h>

namespace vorn::analysis {

// The weighted residuals w (model - y) of the points [first, first + count) as one Ceres
// residual block, with the exact derivatives of analysis/PeakModel.h and BackgroundModel.h.
// Its parameter blocks are those of ModelLayout: one per peak, then the background's.
//
// A plain fit puts all points in one block, which costs one evaluation of each peak's own
// constants per iteration; a robust fit needs one block per point, because Ceres applies a
// loss to the squared norm of a whole block.
class CurveResiduals final : public ceres::CostFunction {
public:
    CurveResiduals(const FitData& data, const ModelLayout& layout, std::size_t first,
                   std::size_t count);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

private:
    const FitData& data_;
    ModelLayout layout_;
    std::size_t first_;
    std::size_t count_;
};

} // namespace vorn::analysis
