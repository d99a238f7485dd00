/*
 * Runs the joint fit from start to finish: starts, residual blocks, solution, covariance, and then
 * the description of the shared peaks and of each curve.
 */
#include "analysis/fit/GlobalFit.h"

#include "analysis/fit/DescribeGlobalCurve.h"
#include "analysis/fit/GlobalCovariance.h"
#include "analysis/fit/GlobalParameters.h"
#include "analysis/fit/GlobalSolve.h"

namespace vorn::analysis {

GlobalSolution FitGlobally(const std::vector<GlobalCurve>& curves,
                           const std::vector<Kinetics>& kinetics, FitObserver* observer) {
    GlobalParameters parameters = GlobalStarts(curves, kinetics);
    const GlobalResidualBlocks residuals = GlobalResidualsOf(curves, kinetics);
    // `parameters` goes in as the starts and is read below as the solution, so the covariance and
    // the descriptions must come after this call.
    SolveGlobally(curves, kinetics, residuals, parameters, observer);
    const JointCovariance joint = GlobalCovarianceOf(curves, residuals, parameters);
    GlobalSolution solution;
    solution.peaks = SharedPeaksOf(kinetics, parameters, joint);
    for (std::size_t c = 0; c < curves.size(); ++c) {
        solution.curves.push_back(
            DescribeGlobalCurve(curves, c, kinetics, parameters, joint, residuals));
    }
    return solution;
}

} // namespace vorn::analysis
