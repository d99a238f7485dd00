#pragma once

#include "analysis/HeatingPath.h"
#include "analysis/model/EnergyNodes.h"
#include "analysis/model/MeasuredLevel.h"
#include "analysis/model/PeakParameters.h"

#include <array>
#include <vector>

namespace vorn::analysis {

// A continuous distribution of first-order trap levels sharing one frequency factor s, their
// activation energies spread about E: a Gaussian of width sigma_E centred on E, or an exponential
// of scale w above its lower edge E. Parametrised by (Tm, Im, E, width), Tm and Im the maximum of
// the whole curve.
//
// Each level E' is a first-order peak, I' = c exp(-x') exp(-c F'(T)), c = s/beta, x' = E'/kT,
// F' = int[T0..T] exp(-E'/kT) dT exact (analysis/model/LevelIntegral.h), and the curve is their
// sum over the distribution, by the quadrature of analysis/model/EnergyNodes.h. In the scaled
// form of the level at the centre (xm, a = E/(k Tm^2)), c = kappa a e^xm and, with
// u' = xm - x' and Fs' = c F' / kappa,
//     I(T) ∝ Sum_j omega_j e^(u'_j) exp(-kappa Fs'_j(T)).
// kappa follows from the maximum, dI/dT = 0 at Tm: Sum omega tau (E'_j/E - kappa e^(u'_j)) = 0
// with tau = e^u' exp(-kappa Fs'), a root found by bracketing; its derivatives by the implicit
// function theorem on dual numbers. The derivatives of the sum at T follow by the chain rule
// through E'_j = E + width t_j, the nodes t_j and weights being those of the standard shape.
//
// At each temperature only the levels that matter are summed in full: from the top, a level
// whose release is still below 1e-11 of the curve is taken as full (its exp(-kappa Fs') = 1, no
// exponential integral), and the first level below those that is empty (kappa Fs' > 745) ends
// the sum, every shallower level having emptied before it.
//
// Along a measured heating each level's Fs' is its integral along the path (analysis/model/
// MeasuredLevel.h), kappa that of the linear ramp at the path's reference rate which defines Tm
// (analysis/HeatingPath.h); every level is then summed until the first empty one.
class DistributedPeak {
public:
    DistributedPeak(const PeakParameters& peak, double startTemperature,
                    const HeatingPath* path = nullptr);

    // The curve at T, and in `gradient` (when not null) its derivatives with respect to Tm, Im,
    // E and the width.
    double Evaluate(double temperature, double* gradient) const;
    // The same at a time of the measured heating the peak was made with.
    double EvaluateAtTime(double time, double* gradient) const;

    double PeakTemperature() const { return p_.tm; }
    // ln(s/beta), s the frequency factor every level shares.
    double LogNuOverBeta() const;
    // Its derivatives with respect to Tm, E and the parameter.
    std::array<double, 3> LogNuOverBetaGradient() const;
    double AreaOverHeight() const;
    // The share of all the distribution's traps still full at T.
    double RemainingFraction(double temperature) const;

private:
    struct Node {
        double t;
        double weight;
        double e;         // eV
        double startTerm; // e^(xm - x0') s2(x0'), the integral's lower end
        double startE1;   // e^(xm - x0') s1(x0'), its derivative's
    };
    // The sums at T over the levels (see the .cpp).
    struct Sums {
        double a = 0, at = 0, b = 0, c = 0, ct = 0, remaining = 0;
    };
    Sums SumAt(double temperature, bool withDerivatives) const;
    Sums SumAtTime(double time, bool withDerivatives, double& temperature) const;
    double EvaluateSums(const Sums& s, double temperature, double* gradient) const;

    PeakParameters p_;
    double t0_;
    std::vector<Node> nodes_;
    // Along a measured heating, each node's level's integrals.
    std::vector<MeasuredLevel> measured_;
    double xm_ = 0, a_ = 0;
    // kappa and the logarithm of the sum at Tm, with their derivatives by Tm, E and the width.
    std::array<double, 4> kappa_{};
    std::array<double, 4> logPeakSum_{};
};

} // namespace vorn::analysis
