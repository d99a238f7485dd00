#pragma once

#include <ceres/sized_cost_function.h>

namespace vorn::analysis {

// The first-order frequency of a peak at (Tm, E), s = beta (E / k Tm^2) exp(E / k Tm), held within
// [lowest, highest] by a penalty on how far ln s lies outside:
//     r = weight * (max(0, ln lowest - ln s) + max(0, ln s - ln highest)).
// The automatic analysis fits peaks a physicist would keep: a broad shape of a frequency no trap
// has, standing in for a baseline or for several peaks, is not an optimum it may end in, so the
// search looks for the best fit among peaks of real frequencies (a peak left on the edge is then
// reported as unphysical, and a count more tried). ln s is linear enough in E and Tm over a
// solver's step that a hinge of it keeps Levenberg-Marquardt's model honest; with the weight
// large against the data's residuals (of order 1 on the scaled curve) the violation at an optimum
// is some 1e-4 in ln s.
//
// One residual over a peak's parameter block (Tm first, E third, as ModelLayout packs them).
class FrequencyPenalty final : public ceres::CostFunction {
public:
    FrequencyPenalty(int blockSize, double heatingRateSI, double logLowest, double logHighest,
                     double weight);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

    // ln s of a peak at tm (K) and e (eV) heated at beta (K/s).
    static double LogFrequency(double tm, double e, double heatingRateSI);

private:
    int blockSize_;
    double logHeatingRate_;
    double logLowest_;
    double logHighest_;
    double weight_;
};

} // namespace vorn::analysis
