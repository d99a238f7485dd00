#pragma once

#include <vector>

namespace vorn::analysis {

// A quadrature over the activation energies of a distribution of trap levels: E_j = E + w t_j
// with weight omega_j, the weights summing to 1.
struct EnergyNode {
    double t;
    double weight;
};

// The shape of a distribution in its own unit t = (E' - E)/w:
// - Gaussian: the standard normal density on [-9, 9] (the tails beyond hold 2e-19 of it);
// - Exponential: e^-t on [0, 25] (beyond, 1.4e-11 of it), E the lower edge.
enum class EnergyShape { Gaussian, Exponential };

// Composite Gauss-Legendre rule of 10 points per panel. At temperature T a level of the
// distribution releases its charge within a few kT of energy of the level that empties at T, so
// the integrand over E' has the scale min(w, kT): the panels are at most 2.5 kT wide in E' (3 in
// t), kT taken at the lowest temperature that matters, kTref. Measured against adaptive
// Gauss-Kronrod quadrature of the same integral, this keeps the curve within 1e-9 of its height
// and within 1e-8 of its own value wherever that is above a thousandth of the height.
//
// Levels below `lowestEnergy` are left out and the weights of the rest renormalised: they would
// have emptied before the heating began.
std::vector<EnergyNode> EnergyNodes(EnergyShape shape, double centre, double width,
                                    double thermalEnergy, double lowestEnergy);

} // namespace vorn::analysis
