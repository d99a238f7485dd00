/*
 * Recovers a non-negative density of activation energies from a measured curve. The frequency law
 * ties a frequency factor to each energy, which fixes where that energy's first-order peak falls;
 * a grid of energies is picked so that these peaks are spaced across the data. SolveDistribution
 * turns the grid into a matrix of kernels times quadrature weights, hands the scaled problem to
 * the regularised solver and converts the answer back to the curve's units. DensityModes then
 * finds the maxima of such a density.
 */
#include "analysis/relaxation/EnergyDistribution.h"

#include "analysis/AnalysisError.h"
#include "analysis/FitSettings.h"
#include "analysis/Messages.h"
#include "analysis/ReportParts.h"
#include "analysis/model/PhysicalConstants.h"
#include "analysis/relaxation/FirstOrderKernel.h"
#include "analysis/relaxation/RegularisedNonNegative.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// The scan of energies the grid is picked from.
constexpr double ScanStep = 5e-4; // eV
// A first-order peak's half width is about 2.45 k Tm^2 / E.
constexpr double HalfWidthFactor = 2.45;
constexpr double KernelsPerHalfWidth = 8;
constexpr double LowestModeShare = 0.1;

double Spacing(const DistributionData& data) {
    const auto n = data.temperatures.size();
    return n > 1
               ? (data.temperatures.back() - data.temperatures.front()) / static_cast<double>(n - 1)
               : 1;
}

// ln(nu/beta), the form in which both the peak temperature and the kernel take the law, so the
// grid and the matrix agree on where a level empties.
double LogNuOverBeta(const FrequencyLaw& law, const DistributionData& data, double e) {
    return law.LogFrequency(e) - std::log(data.heatingRateSI);
}

std::vector<double> Grid(const FrequencyLaw& law, const DistributionData& data, double widen) {
    const double spacing = Spacing(data);
    const double lowest = data.temperatures.front() + 2 * spacing;
    const double highest = data.temperatures.back();
    std::vector<double> energies;
    double lastTm = 0;
    const auto scan = static_cast<int>((MaxActivationEnergy - MinActivationEnergy) / ScanStep);
    for (int i = 0; i <= scan; ++i) {
        const double e = MinActivationEnergy + i * ScanStep;
        const double tm = FirstOrderPeakTemperature(e, LogNuOverBeta(law, data, e));
        if (tm < lowest || tm > highest) {
            continue;
        }
        // For E = 1 eV and Tm = 400 K the half width is 2.45 * 400^2 / 11604.5, about 34 K, and an
        // eighth of it 4.2 K; with points 1 K apart and widen 1, the next kernel must then peak at
        // least 4.2 K higher.
        const double width = HalfWidthFactor * tm * tm / (KelvinPerElectronvolt * e);
        const double step = widen * std::max(spacing, width / KernelsPerHalfWidth);
        // lastTm moves on just when an energy is kept, so the small shifts of the fine scan add up
        // until they reach a full step.
        if (energies.empty() || tm - lastTm >= step) {
            energies.push_back(e);
            lastTm = tm;
        }
    }
    return energies;
}

std::string LawText(const FrequencyLaw& law) {
    if (law.compensationTemperature) {
        return "Tc = " + TextNumber(*law.compensationTemperature, "%.4g") +
               " K, τc = " + TextNumber(std::exp(law.logCompensationTime), "%.4g") + " s";
    }
    return "ν = " + TextNumber(std::exp(law.logFrequency.value_or(0)), "%.4g") + " Hz";
}

} // namespace

double FrequencyLaw::LogFrequency(double e) const {
    // The compensation law wins when both are set; with neither, ln nu is 0.
    if (compensationTemperature) {
        return KelvinPerElectronvolt * e / *compensationTemperature - logCompensationTime;
    }
    return logFrequency.value_or(0);
}

std::vector<double> DistributionEnergies(const FrequencyLaw& law, const DistributionData& data) {
    if (data.temperatures.size() < 3) {
        return {};
    }
    std::vector<double> energies = Grid(law, data, 1);
    // The widening accumulates from pass to pass, since one pass may not be enough: 320 energies
    // against a limit of 160 give 320/160 * 1.02 = 2.04, the 2 % helping the next grid to land
    // under the limit.
    for (double widen = 1; energies.size() > static_cast<std::size_t>(MostGridEnergies);) {
        widen *= static_cast<double>(energies.size()) / MostGridEnergies * 1.02;
        energies = Grid(law, data, widen);
    }
    return energies;
}

DistributionSolution SolveDistribution(const DistributionData& data, const FrequencyLaw& law,
                                       Regularisation choice, StopPoll& stop) {
    const std::vector<double> energies = DistributionEnergies(law, data);
    // Three energies are the fewest that give the second-difference matrix below a row.
    if (energies.size() < 3) {
        throw ESettingsError(
            messages::FillAll(messages::DistributionOutsideData,
                              {LawText(law), TextNumber(data.temperatures.front(), "%.6g"),
                               TextNumber(data.temperatures.back(), "%.6g")}));
    }
    const auto n = static_cast<Eigen::Index>(data.temperatures.size());
    const auto m = static_cast<Eigen::Index>(energies.size());
    DistributionSolution solution;
    solution.energies = energies;
    solution.quadratureWeights.assign(energies.size(), 0.0);
    // Each interval gives half its length to both its ends, which suits the uneven grid: energies
    // 1.0, 1.1 and 1.3 get weights 0.05, 0.15 and 0.1, together the whole range of 0.3.
    for (std::size_t j = 0; j + 1 < energies.size(); ++j) {
        const double h = energies[j + 1] - energies[j];
        solution.quadratureWeights[j] += h / 2;
        solution.quadratureWeights[j + 1] += h / 2;
    }
    // The values scaled to a largest of 1, so that the active-set method's tolerances see numbers
    // of order one whatever the unit.
    double scale = 0;
    for (const double v : data.values) {
        scale = std::max(scale, std::abs(v));
    }
    // A curve of zeros keeps a scale of 1, as the values are divided by it.
    if (!(scale > 0)) {
        scale = 1;
    }
    Eigen::MatrixXd a(n, m);
    for (Eigen::Index j = 0; j < m; ++j) {
        // Polled once per column, so a cancellation takes effect while the matrix is still being
        // filled.
        stop.ThrowIfRequested();
        const auto at = static_cast<std::size_t>(j);
        const FirstOrderKernel kernel(energies[at], LogNuOverBeta(law, data, energies[at]),
                                      data.heatingStart);
        for (Eigen::Index i = 0; i < n; ++i) {
            // With the quadrature weight inside the matrix, a times the density is the integral
            // over E, and the solver's unknowns are densities rather than areas.
            a(i, j) = kernel.At(data.temperatures[static_cast<std::size_t>(i)]) *
                      solution.quadratureWeights[at];
        }
    }
    Eigen::VectorXd y(n), w(n);
    double meanWeight = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        y(i) = data.values[static_cast<std::size_t>(i)] / scale;
        w(i) = data.weights[static_cast<std::size_t>(i)];
        meanWeight += w(i) / static_cast<double>(n);
    }
    // Brings the weights to a mean of 1, so their overall size does not shift the balance between
    // misfit and smoothness; the misfit is multiplied by the mean again below.
    w /= meanWeight;
    // Each row takes g[r] - 2 g[r+1] + g[r+2] by grid index, so a density that changes by equal
    // amounts from one energy to the next costs nothing.
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(m - 2, m);
    for (Eigen::Index r = 0; r + 2 < m; ++r) {
        d(r, r) = 1;
        d(r, r + 1) = -2;
        d(r, r + 2) = 1;
    }
    const RegularisedSolution solved = SolveRegularised(a, y, w, d, choice, stop);
    solution.lambda = solved.lambda;
    solution.effectiveParameters = solved.effectiveParameters;
    // Undoes both scalings: residuals were divided by scale, hence its square, and weights by
    // their mean. A scale of 1000 and a mean weight of 0.01 give a factor of 10^4.
    solution.misfit = solved.misfit * scale * scale * meanWeight;
    solution.density.resize(energies.size());
    for (Eigen::Index j = 0; j < m; ++j) {
        solution.density[static_cast<std::size_t>(j)] = solved.x(j) * scale;
    }
    const Eigen::VectorXd model = a * solved.x * scale;
    solution.model.assign(model.data(), model.data() + n);
    return solution;
}

std::vector<double> DensityModes(const std::vector<double>& energies,
                                 const std::vector<double>& density) {
    std::vector<double> modes;
    if (density.empty()) {
        return modes;
    }
    const double largest = *std::max_element(density.begin(), density.end());
    const std::size_t n = density.size();
    for (std::size_t i = 0; i < n;) {
        // A run of equal values, [i, end).
        std::size_t end = i + 1;
        while (end < n && density[end] == density[i]) {
            ++end;
        }
        // The ends of the grid count as lower neighbours, so a density still rising at its edge
        // has a mode there. For densities 0, 2, 2, 1 the run is [1, 3) and its mode lies midway
        // between the second and third energies.
        const bool aboveLeft = i == 0 || density[i] > density[i - 1];
        const bool aboveRight = end == n || density[i] > density[end];
        // The strict comparison also leaves a density of zeros without modes.
        if (aboveLeft && aboveRight && density[i] > LowestModeShare * largest) {
            modes.push_back((energies[i] + energies[end - 1]) / 2);
        }
        i = end;
    }
    return modes;
}

} // namespace vorn::analysis
