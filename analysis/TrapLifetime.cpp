/*
 * Computes a trap's lifetime at a constant temperature from one fitted peak, working in logarithms
 * until the last step. OneOverEOf supplies the factor of the kinetics, PeakModel supplies
 * ln(nu/beta) and its gradient, and the covariance of the fit turns the gradient of ln tau into a
 * standard error. Tau is stored before any error is worked out, so the later early returns still
 * deliver it, only without sigmas.
 */
#include "analysis/TrapLifetime.h"

#include "analysis/HeatingRate.h"
#include "analysis/KineticParameters.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vorn::analysis {

namespace {

// J_e, the scaled time in which the trapped share falls to 1/e, and d ln J_e / d parameter.
struct OneOverE {
    // The defaults are the first-order result: J_e = 1, with no parameter to depend on.
    double j = 1;
    double logDerivative = 0;
};

std::optional<OneOverE> OneOverEOf(Kinetics kinetics, double parameter) {
    constexpr double E = std::numbers::e;
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return OneOverE{};
    case Kinetics::GeneralOrder: {
        const double c = parameter - 1;
        // Near c = 0 the closed forms divide zero by zero, and the derivative subtracts two terms
        // of about 1/c, so the series takes over.
        if (c < 1e-6) {
            // (e^c - 1)/c = 1 + c/2 + ...: first order at b = 1.
            return OneOverE{1 + c / 2, 0.5};
        }
        // For b = 2, c = 1: J_e = e - 1 = 1.718 and the derivative is e/(e - 1) - 1 = 0.582.
        return OneOverE{std::expm1(c) / c, std::exp(c) / std::expm1(c) - 1 / c};
    }
    case Kinetics::MixedOrder: {
        // The same as ln(alpha + e (1 - alpha)): alpha = 0 gives 1, as first order, and alpha =
        // 0.5 gives ln 1.859 = 0.620.
        const double j = std::log(E - parameter * (E - 1));
        return OneOverE{j, -(E - 1) / (E - parameter * (E - 1)) / j};
    }
    case Kinetics::OneTrapOneCentre: {
        const double j = 1 + parameter * (E - 2);
        return OneOverE{j, (E - 2) / j};
    }
    case Kinetics::GaussianEnergies:
    case Kinetics::ExponentialEnergies:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::size_t> CovarianceIndex(const FitCovariance& covariance, const FitParameter& p) {
    const auto at = std::find(covariance.parameters.begin(), covariance.parameters.end(), p);
    if (at == covariance.parameters.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - covariance.parameters.begin());
}

} // namespace

std::optional<TrapLifetime> LifetimeAt(const FitResult& result, std::size_t peak,
                                       double temperature) {
    // Written as a negation so that a NaN temperature is refused too.
    if (peak >= result.peaks.size() || !(temperature > 0)) {
        return std::nullopt;
    }
    const PeakResult& p = result.peaks[peak];
    const auto oneOverE = OneOverEOf(p.kinetics, p.parameter.value_or(1));
    if (!oneOverE) {
        return std::nullopt;
    }
    PeakParameters unitHeight = ParametersOf(p);
    unitHeight.im = 1;
    const PeakModel model(unitHeight, result.startTemperature);
    const double logNu = model.LogNuOverBeta() + std::log(PerSecond(result.heatingRate));
    // Adding logarithms avoids multiplying a huge exponential by a tiny 1/nu. First order with nu
    // = 1e12 per second, E = 1 eV and T = 300 K: 0 - 27.63 + 38.68 = 11.05, so tau is about 63,000
    // s.
    const double logTau = std::log(oneOverE->j) - logNu + p.e * KelvinPerElectronvolt / temperature;
    TrapLifetime lifetime;
    lifetime.temperature = temperature;
    lifetime.tau = std::exp(logTau);
    if (!result.covariance) {
        return lifetime;
    }
    const std::array<double, 3> l = model.LogNuOverBetaGradient();
    struct Term {
        PeakQuantity quantity;
        double derivative;
    };
    // ln nu enters ln tau with a minus sign, hence -l[0] and -l[1]; E also acts directly through
    // E/kT.
    std::vector<Term> terms = {{PeakQuantity::Tm, -l[0]},
                               {PeakQuantity::E, KelvinPerElectronvolt / temperature - l[1]}};
    if (const auto own = KineticParameterOf(p.kinetics)) {
        terms.push_back({own->quantity, oneOverE->logDerivative - l[2]});
    }
    std::vector<std::pair<std::size_t, double>> gradient;
    for (const Term& term : terms) {
        if (std::find(p.held.begin(), p.held.end(), term.quantity) != p.held.end()) {
            continue;
        }
        // Covariance entries number peaks from 1, while the argument counts from 0.
        const FitParameter parameter{static_cast<int>(peak) + 1, term.quantity, 0};
        const auto index = CovarianceIndex(*result.covariance, parameter);
        if (!index) {
            return lifetime;
        }
        gradient.emplace_back(*index, term.derivative);
    }
    // The double sum includes the off-diagonal terms, which carry the correlation of E and Tm.
    // Rounding can leave a tiny negative sum, so it is cut at 0 before the root.
    double variance = 0;
    for (const auto& [row, gRow] : gradient) {
        for (const auto& [column, gColumn] : gradient) {
            variance += gRow * gColumn * result.covariance->At(row, column);
        }
    }
    // Residuals correlated over tau points hold fewer independent ones: the covariance is widened
    // as the totals of Tm, E and nu are (FitResult::sigmaWidening).
    lifetime.logTauSigma = result.sigmaWidening * std::sqrt(std::max(variance, 0.0));
    lifetime.tauSigma = lifetime.tau * *lifetime.logTauSigma;
    return lifetime;
}

} // namespace vorn::analysis
