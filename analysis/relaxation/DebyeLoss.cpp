/*
 * Sums Debye loss terms through the logarithm of omega tau, so that very long or short times do
 * not overflow, and lists logarithmically even frequencies.
 */
#include "analysis/relaxation/DebyeLoss.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>
#include <numbers>

namespace vorn::analysis {

namespace {

constexpr int LowestDecade = -4;
constexpr int HighestDecade = 6;
constexpr int PerDecade = 10;

} // namespace

double DebyeLoss(const std::vector<DebyeRelaxation>& relaxations, double frequency,
                 double temperature) {
    const double logOmega = std::log(2 * std::numbers::pi * frequency);
    double loss = 0;
    for (const DebyeRelaxation& r : relaxations) {
        const double logOmegaTau =
            logOmega + std::log(r.tau0) + KelvinPerElectronvolt * r.e / temperature;
        // cosh overflows beyond 710, where the term is far below any other.
        if (std::abs(logOmegaTau) < 700) {
            // At omega tau = 1 the logarithm is 0 and cosh is 1, so the term peaks at half its
            // strength.
            loss += r.strength / (2 * std::cosh(logOmegaTau));
        }
    }
    return loss;
}

std::vector<double> LossFrequencies() {
    std::vector<double> frequencies;
    // Counting whole tenths of a decade, -40 to 60 with both ends, gives 101 values without
    // accumulated rounding.
    for (int i = LowestDecade * PerDecade; i <= HighestDecade * PerDecade; ++i) {
        frequencies.push_back(std::pow(10.0, static_cast<double>(i) / PerDecade));
    }
    return frequencies;
}

} // namespace vorn::analysis
