#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/fit/StopPoll.h"

#include <ceres/cost_function.h>

namespace vorn::analysis {

// The weighted residuals w (model - y) of the points [first, first + count) as one Ceres
// residual block, with the exact derivatives of analysis/model/PeakModel.h and BackgroundModel.h.
// Its parameter blocks are those of ModelLayout: one per peak, then the background's.
//
// A plain fit puts all points in one block, which costs one evaluation of each peak's own
// constants per iteration; a robust fit needs one block per point, because Ceres applies a
// loss to the squared norm of a whole block.
//
// Ceres' bounded trust-region solver asks for the same point up to three times (the Jacobian,
// the residuals, the Jacobian again), so the last point's residuals and derivatives are kept: a
// block belongs to one problem, solved on one thread.
//
// With a `stop` poll, an evaluation asked for after a stop request fails at once: a robust
// fit's thousands of blocks would otherwise each build their peaks before Ceres' next callback
// (and once more for its final cost), which on a long curve of general order takes half a
// second. The solver then ends, and its caller sees the request.
class CurveResiduals final : public ceres::CostFunction {
public:
    CurveResiduals(const FitData& data, const ModelLayout& layout, std::size_t first,
                   std::size_t count, StopPoll* stop = nullptr);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

private:
    bool Compute(double const* const* parameters, double* residuals, double** jacobians) const;
    bool SameAsKept(double const* const* parameters) const;

    const FitData& data_;
    ModelLayout layout_;
    std::size_t first_;
    std::size_t count_;
    StopPoll* stop_;
    // The last point evaluated: its parameters block by block, residuals and, when asked for,
    // the Jacobian's blocks.
    mutable std::vector<double> keptParameters_;
    mutable std::vector<double> keptResiduals_;
    mutable std::vector<std::vector<double>> keptJacobians_;
    mutable bool kept_ = false;
    mutable bool keptWithJacobians_ = false;
};

} // namespace vorn::analysis
