/*
 * Derives a peak's nu from its fitted parameters and carries their covariance through the gradient
 * of ln nu to the error of nu.
 */
#include "analysis/fit/EscapeFrequency.h"

#include "analysis/HeatingRate.h"
#include "analysis/model/PeakModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::analysis {

namespace {} // namespace

void DescribeFrequency(PeakResult& peak, int index, const double* block, int at,
                       const SolutionContext& context,
                       const std::optional<ParameterCovariance>& covariance) {
    const FitData& data = context.data;
    const ModelLayout& layout = context.layout;
    const int size = layout.PeakSize(index);
    const double heatingRateSI = PerSecond(context.heatingRate);
    // Gives ln(nu / beta). Beta does not depend on the parameters, so the gradient is that of ln
    // nu as well. The height is set to 1 and Im keeps a zero gradient.
    auto logNu = [&](const std::vector<double>& q) {
        PeakParameters unitHeight = layout.PeakFromBlock(index, q.data());
        unitHeight.im = 1;
        return PeakModel(unitHeight, data.heatingStart).LogNuOverBeta();
    };
    const std::vector<double> p(block, block + size);
    peak.nu = std::exp(logNu(p)) * heatingRateSI;
    // If one of these has no covariance, only nu is set. Blocks without a kinetics' parameter skip
    // the last test.
    const bool determined = covariance && covariance->Has(at + TmIndex) &&
                            covariance->Has(at + EIndex) &&
                            (size <= KineticIndex || covariance->Has(at + KineticIndex));
    if (!determined) {
        return;
    }
    std::vector<double> gradient(static_cast<std::size_t>(size), 0.0);
    for (int j : {int(TmIndex), int(EIndex), int(KineticIndex)}) {
        if (j >= size) {
            continue;
        }
        std::vector<double> up = p, down = p;
        const double h = 1e-6 * std::abs(p[j]);
        up[j] += h;
        down[j] -= h;
        gradient[j] = (logNu(up) - logNu(down)) / (2 * h);
    }
    double variance = 0;
    double withE = 0;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            variance += gradient[r] * gradient[c] * covariance->At(at + r, at + c);
        }
        withE += gradient[r] * covariance->At(at + r, at + EIndex);
    }
    // The error of ln nu is the relative error of nu: a variance of 0.04 gives 0.2, so 20 % of nu.
    // The clamp keeps a variance rounded below zero from giving NaN.
    peak.nuSigma = peak.nu * std::sqrt(std::max(variance, 0.0));
    peak.eLogNuCovariance = withE;
}

} // namespace vorn::analysis
