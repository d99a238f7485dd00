#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/fit/LeastSquares.h"

#include <cstddef>
#include <vector>

namespace vorn::analysis {

// The covariance of a solution's parameters, the inverse of J'J (J the Jacobian of the weighted
// residuals, with the robust loss's weight where there is one), not yet scaled by the residual
// variance. Held parameters have none.
//
// A parameter that the others determine, to within 1e-10 of its own variation (an empty peak's
// Tm and E, one of two coincident peaks, a background the peaks already describe), has none
// either, and the rest are taken with it held: so the well-defined peaks of a fit still get
// their standard errors when another peak is degenerate. Which parameters are kept is decided by
// a pivoted Cholesky factorisation of J'J scaled to unit diagonal (a correlation matrix), whose
// pivots are 1 - R^2 of each parameter regressed on those kept before it.
struct ParameterCovariance {
    std::vector<double> matrix;   // row-major, layout.Size() squared; 0 where undetermined
    std::vector<char> determined; // per parameter
    bool Has(int i) const { return determined[static_cast<std::size_t>(i)] != 0; }
    double At(int r, int c) const {
        return matrix[static_cast<std::size_t>(r) * determined.size() +
                      static_cast<std::size_t>(c)];
    }
};

ParameterCovariance SolutionCovariance(const FitData& data, const ModelLayout& layout,
                                       const std::vector<double>& solution,
                                       const std::vector<FixedSlot>& fixed);

// The same from a Jacobian of the weighted residuals given whole (column-major, `rows` by
// `size`), over the parameters `free` (the others held): a fit of several curves at once
// assembles its own.
ParameterCovariance CovarianceOfJacobian(const double* jacobian, std::size_t rows, int size,
                                         const std::vector<int>& free);

} // namespace vorn::analysis
