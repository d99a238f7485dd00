#include "analysis/relaxation/FirstOrderKernel.h"

#include "analysis/model/PhysicalConstants.h"

#include <cmath>

namespace vorn::analysis {

namespace {

constexpr int MostNewtonSteps = 100;

PeakParameters UnitHeight(double e, double logNuOverBeta) {
    PeakParameters p;
    p.tm = FirstOrderPeakTemperature(e, logNuOverBeta);
    p.im = 1;
    p.e = e;
    return p;
}

} // namespace

double FirstOrderPeakTemperature(double e, double logNuOverBeta) {
    const double slope = KelvinPerElectronvolt * e; // E/k, K
    // f(u) = ln(E/k) - 2u + (E/k) e^-u - ln(nu/beta), u = ln T: f' = -2 - x with x = E/kT.
    // Started where x = ln(nu/beta) alone would put it, the iteration moves by less than 1e-14.
    double u = std::log(slope / std::max(logNuOverBeta, 1.0));
    for (int step = 0; step < MostNewtonSteps; ++step) {
        const double x = slope * std::exp(-u);
        const double f = std::log(slope) - 2 * u + x - logNuOverBeta;
        const double move = f / (2 + x);
        u += move;
        if (std::abs(move) < 1e-14) {
            break;
        }
    }
    return std::exp(u);
}

FirstOrderKernel::FirstOrderKernel(double e, double logNuOverBeta, double startTemperature)
    : peak_(UnitHeight(e, logNuOverBeta), startTemperature), scale_(1 / peak_.AreaOverHeight()) {}

} // namespace vorn::analysis
