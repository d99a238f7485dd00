/*
 * Converts an Arrhenius energy and ln tau0 into Eyring's parameters at one temperature, which must
 * be positive for the logarithm; at 300 K deltaH lies about 0.026 eV below e.
 */
#include "analysis/relaxation/Eyring.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

double BoltzmannElectronvolts() {
    return 1 / KelvinPerElectronvolt;
}

EyringParameters EyringAt(double e, double logTau0, double temperature) {
    const double k = BoltzmannElectronvolts();
    // kT/h in s^-1, from the SI constants.
    const double attempt = codata::BoltzmannConstant * temperature / codata::PlanckConstant;
    return {e - k * temperature, -k * (std::log(attempt) + logTau0 + 1)};
}

} // namespace vorn::analysis
