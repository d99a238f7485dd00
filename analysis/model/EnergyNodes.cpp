/*
 * Turns a continuous spread of energies into a sorted list of weighted nodes. The range of the
 * standard shape is cut into equal panels, a Gauss rule is laid over each, and the rule's weights
 * are multiplied by the density. Nodes below the lowest energy are dropped before the remaining
 * weights are normalised.
 */
#include "analysis/model/EnergyNodes.h"

#include <boost/math/quadrature/gauss.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::analysis {

namespace {

constexpr int PointsPerPanel = 10;
constexpr double PanelsPerThermalEnergy = 2.5;
constexpr double WidestPanel = 3;
constexpr double GaussianReach = 9;
constexpr double ExponentialReach = 25;

double Density(EnergyShape shape, double t) {
    return shape == EnergyShape::Gaussian ? std::exp(-0.5 * t * t) / std::sqrt(2 * std::numbers::pi)
                                          : std::exp(-t);
}

} // namespace

std::vector<EnergyNode> EnergyNodes(EnergyShape shape, double centre, double width,
                                    double thermalEnergy, double lowestEnergy) {
    const double from = shape == EnergyShape::Gaussian ? -GaussianReach : 0.0;
    const double to = shape == EnergyShape::Gaussian ? GaussianReach : ExponentialReach;
    // Dividing by the width converts the panel limit from energy to t. A thermal energy of 0.025
    // and a width of 0.1 give 0.625, so the Gaussian's range of 18 needs 29 panels, or 290 nodes
    // before any are dropped.
    const double panel = std::min(WidestPanel, PanelsPerThermalEnergy * thermalEnergy / width);
    const int panels = static_cast<int>(std::ceil((to - from) / panel));
    const double h = (to - from) / panels;
    using Rule = boost::math::quadrature::gauss<double, PointsPerPanel>;
    const auto& abscissae = Rule::abscissa();
    const auto& weights = Rule::weights();

    std::vector<EnergyNode> nodes;
    nodes.reserve(static_cast<std::size_t>(panels) * PointsPerPanel);
    double total = 0;
    auto add = [&](double t, double w) {
        if (centre + width * t < lowestEnergy) {
            return;
        }
        // The factor h / 2 scales the rule from [-1, 1] to one panel.
        const double weight = w * h / 2 * Density(shape, t);
        nodes.push_back({t, weight});
        total += weight;
    };
    for (int k = 0; k < panels; ++k) {
        const double middle = from + (k + 0.5) * h;
        // Boost keeps the non-negative abscissae of the symmetric rule.
        for (std::size_t i = 0; i < abscissae.size(); ++i) {
            const double offset = abscissae[i] * h / 2;
            // A zero abscissa, found only in rules with an odd number of points, is its own mirror
            // image and must be added once.
            if (offset == 0) {
                add(middle, weights[i]);
            } else {
                add(middle - offset, weights[i]);
                add(middle + offset, weights[i]);
            }
        }
    }
    if (nodes.empty()) {
        // The whole distribution below the lowest energy: its centre stands for it.
        return {{0.0, 1.0}};
    }
    // Mirrored pairs are added out of order. DistributedPeak walks the nodes from the highest
    // energy down and stops at the first empty level, so it relies on ascending t.
    std::sort(nodes.begin(), nodes.end(),
              [](const EnergyNode& a, const EnergyNode& b) { return a.t < b.t; });
    // The total covers only the kept nodes, so this also makes up for the cut tails.
    for (EnergyNode& n : nodes) {
        n.weight /= total;
    }
    return nodes;
}

} // namespace vorn::analysis
