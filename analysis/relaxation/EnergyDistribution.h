#pragma once

#include "analysis/RelaxationResult.h"
#include "analysis/fit/StopPoll.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// The frequency factor of every level of a distribution: one held frequency, ln nu, or the
// compensation law ln tau0 = ln tau_c - E/(k Tc), ln nu(E) = E/(k Tc) - ln tau_c.
struct FrequencyLaw {
    std::optional<double> logFrequency;
    std::optional<double> compensationTemperature; // Tc, K
    double logCompensationTime = 0;                // ln tau_c, tau_c in s
    double LogFrequency(double e) const;
};

// The points a distribution is fitted to: the curve's values (in its unit) with their weights,
// the start of the heating and its rate.
struct DistributionData {
    std::vector<double> temperatures;
    std::vector<double> values;
    std::vector<double> weights;
    double heatingStart = 0;  // K
    double heatingRateSI = 1; // K/s
};

// The energies (eV) of the distribution's kernels: from MinActivationEnergy to
// MaxActivationEnergy, those whose first-order maximum lies within the data, at least two point
// spacings above the first temperature (a level already emptying when the heating starts shows
// only a tail) and at most at the last. Consecutive kernels' maxima lie a point spacing apart, or
// an eighth of their half width where that is more (a finer grid resolves nothing the kernels'
// width does not hide); at most MostGridEnergies, the spacing widened to fit. Empty where no
// kernel's maximum lies within the data.
inline constexpr int MostGridEnergies = 160;
std::vector<double> DistributionEnergies(const FrequencyLaw& law, const DistributionData& data);

// g(E) >= 0 with y(T) = int g(E) K(T, E) dE, K the first-order kernel of unit area
// (FirstOrderKernel) at the law's nu(E), on DistributionEnergies by the trapezoidal rule in E,
// regularised by the second differences of g (SolveRegularised). The density is in the curve's
// unit times K per eV, so that its integral is the curve's area int y dT.
struct DistributionSolution {
    std::vector<double> energies;
    std::vector<double> density;
    std::vector<double> quadratureWeights; // eV, of each energy in the integral
    std::vector<double> model;             // at the data's temperatures
    double lambda = 0;
    double misfit = 0; // sum w (y - model)^2
    double effectiveParameters = 0;
};

// Throws ESettingsError where no kernel's maximum lies within the data; EFitCancelled when `stop`
// asks.
DistributionSolution SolveDistribution(const DistributionData& data, const FrequencyLaw& law,
                                       Regularisation choice, StopPoll& stop);

// The energies of the maxima of a density on its grid, each above a tenth of the largest (a
// plateau counted once, at its middle).
std::vector<double> DensityModes(const std::vector<double>& energies,
                                 const std::vector<double>& density);

} // namespace vorn::analysis
