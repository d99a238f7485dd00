#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/model/PeakModel.h"

#include <ceres/cost_function.h>

#include <array>
#include <optional>
#include <vector>

namespace vorn::analysis {

// The peak temperature at which a peak of this kinetics, E and parameter has ln(nu/beta) =
// `logRate` (nu/beta per kelvin) when heated from T0: the inverse of the maximum condition, by
// Newton's iteration in ln Tm from `guess`, ln(nu/beta) falling as Tm grows. The model there
// comes with it (height 1), and the derivatives of Tm by E, ln nu and the parameter, from
// d ln(nu/beta) = L_Tm dTm + L_E dE + L_p dp. None when no Tm above T0 has that rate.
struct PeakAtRate {
    double tm = 0;
    std::array<double, 3> tmGradient{}; // d Tm / d(E, ln nu, parameter)
};
std::optional<PeakAtRate> PeakTemperatureAtRate(Kinetics kinetics, double e, double parameter,
                                                double logRate, double startTemperature,
                                                double guess);

// The residuals of one curve of a fit across heating rates. Parameter blocks: for each peak the
// shared (E, ln nu[, parameter]) (nu in s^-1), then the curve's own block: each peak's height in
// the curve's scaled unit, then its background's parameters. Each peak's Tm follows from its
// shared block and the curve's heating rate (PeakTemperatureAtRate), and the derivatives by the
// shared block through Tm by the chain rule. The residuals are the curve's (analysis/fit/FitData.h,
// ResidualAt) times `weight`, which puts every curve on one scale: 1/sigma of its own noise for
// least squares, sqrt(scale) for Poisson counts, whose deviance is then in counts.
class GlobalCurveResiduals final : public ceres::CostFunction {
public:
    // The places in a peak's shared block.
    enum SharedIndex { SharedE = 0, SharedLogNu = 1, SharedParameter = 2 };

    GlobalCurveResiduals(const FitData& data, std::vector<Kinetics> kinetics, double logHeatingRate,
                         double weight, std::vector<double> tmGuesses);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

    // Each peak's Tm at the last evaluation.
    const std::vector<double>& PeakTemperatures() const { return tm_; }

    static int SharedBlockSize(Kinetics kinetics) { return PeakBlockSize(kinetics) - 1; }

private:
    const FitData& data_;
    std::vector<Kinetics> kinetics_;
    double logHeatingRate_; // ln(beta / (K/s))
    double weight_;
    // The last Tm of each peak: the next evaluation's guess.
    mutable std::vector<double> tm_;
};

} // namespace vorn::analysis
