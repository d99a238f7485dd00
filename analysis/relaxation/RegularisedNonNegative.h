#pragma once

#include "analysis/RelaxationResult.h"
#include "analysis/fit/StopPoll.h"

#include <Eigen/Dense>

namespace vorn::analysis {

// The non-negative solution of an ill-posed linear problem A x = y with weights w, regularised
// in Tikhonov's way: minimises |W^1/2 (A x - y)|^2 + lambda^2 s |D x|^2 over x >= 0, D the
// roughness (second differences of x, say) and s = tr(A'WA) / tr(D'D), so that lambda is free of
// the units of A and of the number of rows. Each lambda is solved exactly by SolveNonNegative on
// the normal equations; lambda is chosen over a logarithmic scan from 1e-6 to 10 (four steps
// a decade):
// - Gcv: the smallest generalised cross-validation n |r|^2 / (n - 1.4 df)^2, with df = tr(H)
//   the effective number of parameters of the influence matrix over the columns left free
//   (positive), H = A_P (A_P'WA_P + lambda^2 s D_P'D_P)^-1 A_P'W, weighted by 1.4 against
//   plain GCV's too little regularisation;
// - LCurve: the corner of the L-curve, the point of largest curvature (Menger's, through each
//   point and its neighbours) of log |D x|^2 against log |W^1/2 r|^2.
// Throws EFitCancelled when `stop` asks.
struct RegularisedSolution {
    Eigen::VectorXd x;
    double lambda = 0;
    double misfit = 0;    // |W^1/2 (A x - y)|^2
    double roughness = 0; // |D x|^2
    double effectiveParameters = 0;
};

RegularisedSolution SolveRegularised(const Eigen::MatrixXd& a, const Eigen::VectorXd& y,
                                     const Eigen::VectorXd& w, const Eigen::MatrixXd& d,
                                     Regularisation choice, StopPoll& stop);

// The solution at one lambda, with its misfit, roughness and effective parameters.
RegularisedSolution SolveAtLambda(const Eigen::MatrixXd& a, const Eigen::VectorXd& y,
                                  const Eigen::VectorXd& w, const Eigen::MatrixXd& d,
                                  double lambda);

} // namespace vorn::analysis
