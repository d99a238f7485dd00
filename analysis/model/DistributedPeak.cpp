#include "analysis/model/DistributedPeak.h"

#include "analysis/model/ExponentialIntegral.h"
#include "analysis/model/PhysicalConstants.h"

#include <boost/math/tools/roots.hpp>
#include <ceres/jet.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vorn::analysis {

namespace {

constexpr double QOverK = KelvinPerElectronvolt;
// Dual numbers in Tm, E, the width and kappa.
using Jet = ceres::Jet<double, 4>;
enum Slot { SlotTm = 0, SlotE = 1, SlotWidth = 2, SlotKappa = 3 };

// A level whose kappa Fs' exceeds this has released all but e^-745 of its charge: empty.
constexpr double EmptyExponent = 745;
// e^(xm - x') beyond this: a level so much shallower than the centre that it is empty.
constexpr double ShallowExponent = 700;
// A level whose release so far is below this share of the curve is counted as full.
constexpr double NegligibleRelease = 1e-11;
// A value below e^-40 Im is taken as zero, as for a single level.
constexpr double NegligibleValue = -40;
// The quadrature's panels are sized for kT at the lowest temperature that matters: the heating's
// start or, for a peak far above it, three quarters of Tm, below which the curve is negligible.
constexpr double LowestRelevantShare = 0.75;
// The step in ln kappa by which the maximum's root is bracketed from above.
constexpr double RootScanStep = 0.25;

EnergyShape ShapeOf(Kinetics kinetics) {
    switch (kinetics) {
    case Kinetics::GaussianEnergies:
        return EnergyShape::Gaussian;
    case Kinetics::ExponentialEnergies:
        return EnergyShape::Exponential;
    default:
        break;
    }
    throw std::invalid_argument("a distribution of levels is Gaussian or exponential");
}

// e^x E1(x) and e^x E2(x) of a dual x: d s1/dx = s1 - 1/x, d s2/dx = s2 - s1.
struct JetIntegrals {
    Jet s1;
    Jet s2;
};
JetIntegrals ScaledIntegralsOf(const Jet& x) {
    const ScaledExpIntegrals s = ScaledExpIntegralsAt(x.a);
    JetIntegrals j{Jet(s.s1), Jet(s.s2)};
    j.s1.v = (s.s1 - 1 / x.a) * x.v;
    j.s2.v = (s.s2 - s.s1) * x.v;
    return j;
}

} // namespace

DistributedPeak::DistributedPeak(const PeakParameters& peak, double startTemperature,
                                 const HeatingPath* path)
    : p_(peak), t0_(startTemperature) {
    const EnergyShape shape = ShapeOf(p_.kinetics);
    xm_ = QOverK * p_.e / p_.tm;
    a_ = QOverK * p_.e / (p_.tm * p_.tm);
    const double thermalEnergy = std::max(t0_, LowestRelevantShare * p_.tm) / QOverK;
    for (const EnergyNode& n :
         EnergyNodes(shape, p_.e, p_.parameter, thermalEnergy, MinActivationEnergy)) {
        Node node{n.t, n.weight, p_.e + p_.parameter * n.t, 0, 0};
        const double x0 = QOverK * node.e / t0_;
        const double lower = xm_ - x0;
        if (lower > -ShallowExponent) {
            const ScaledExpIntegrals s = ScaledExpIntegralsAt(x0);
            const double f0 = std::exp(lower);
            node.startTerm = f0 * s.s2;
            node.startE1 = f0 * s.s1;
        }
        nodes_.push_back(node);
    }

    // At Tm each level's u' and Fs' do not depend on kappa.
    std::vector<double> u(nodes_.size()), fs(nodes_.size());
    for (std::size_t j = 0; j < nodes_.size(); ++j) {
        const double x = QOverK * nodes_[j].e / p_.tm;
        u[j] = xm_ - x;
        if (u[j] > ShallowExponent) {
            fs[j] = std::numeric_limits<double>::infinity();
            continue;
        }
        const ScaledExpIntegrals s = ScaledExpIntegralsAt(x);
        fs[j] = a_ * (p_.tm * std::exp(u[j]) * s.s2 - t0_ * nodes_[j].startTerm);
    }
    // The weighted mean of E'/E - kappa e^u' with weights omega tau, which falls through zero
    // as kappa grows: its zero in ln kappa.
    auto slope = [&](double logKappa) {
        const double kappa = std::exp(logKappa);
        double top = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < nodes_.size(); ++j) {
            if (std::isfinite(fs[j])) {
                top = std::max(top, u[j] - kappa * fs[j]);
            }
        }
        double sum = 0, weighted = 0;
        for (std::size_t j = 0; j < nodes_.size(); ++j) {
            if (!std::isfinite(fs[j])) {
                continue;
            }
            const double w = nodes_[j].weight * std::exp(u[j] - kappa * fs[j] - top);
            sum += w;
            weighted += w * (nodes_[j].e / p_.e - kappa * std::exp(u[j]));
        }
        return weighted / sum;
    };
    // The largest root: a wide distribution that starts emptying at T0 can have a second,
    // lower maximum there, which a smaller kappa would put at Tm; Tm is the curve's maximum.
    double upper = 1;
    for (int i = 0; i < 60 && slope(upper) > 0; ++i) {
        upper += 2;
    }
    double lower = upper - RootScanStep;
    for (int i = 0; i < 400 && slope(lower) < 0; ++i) {
        upper = lower;
        lower -= RootScanStep;
    }
    boost::math::tools::eps_tolerance<double> tolerance(52);
    std::uintmax_t iterations = 200;
    const auto [from, to] =
        boost::math::tools::toms748_solve(slope, lower, upper, tolerance, iterations);
    const double kappa = std::exp((from + to) / 2);

    // The sums at Tm in dual numbers: T = Tm moves with Tm there.
    const Jet tm(p_.tm, SlotTm);
    const Jet e(p_.e, SlotE);
    const Jet width(p_.parameter, SlotWidth);
    const Jet kappaJet(kappa, SlotKappa);
    const Jet xm = QOverK * e / tm;
    const Jet a = QOverK * e / (tm * tm);
    Jet condition(0.0), sum(0.0);
    for (const Node& n : nodes_) {
        const Jet level = e + width * n.t;
        const Jet x = QOverK * level / tm;
        const Jet x0 = QOverK * level / t0_;
        const Jet un = xm - x;
        if (un.a > ShallowExponent) {
            continue;
        }
        const JetIntegrals s = ScaledIntegralsOf(x);
        Jet start(0.0);
        if (xm.a - x0.a > -ShallowExponent) {
            start = exp(xm - x0) * ScaledIntegralsOf(x0).s2;
        }
        const Jet f = a * (tm * exp(un) * s.s2 - t0_ * start);
        const Jet tau = exp(un - kappaJet * f);
        sum += n.weight * tau;
        condition += n.weight * tau * (level / e - kappaJet * exp(un));
    }
    kappa_[0] = kappa;
    logPeakSum_[0] = std::log(sum.a);
    for (int k = 0; k < 3; ++k) {
        const double dKappa = -condition.v[k] / condition.v[SlotKappa];
        kappa_[static_cast<std::size_t>(k) + 1] = dKappa;
        logPeakSum_[static_cast<std::size_t>(k) + 1] =
            (sum.v[k] + sum.v[SlotKappa] * dKappa) / sum.a;
    }
    if (path != nullptr) {
        // kappa a scales each level's released share: what tells an empty level.
        measured_.reserve(nodes_.size());
        for (const Node& n : nodes_) {
            measured_.emplace_back(*path, n.e, xm_, kappa * a_, EmptyExponent);
        }
    }
}

// With tau_j = e^(u'_j) exp(-kappa Fs'_j) and D_j = d Fs'_j / d E'_j:
//   a = Sum omega tau, at = Sum omega tau t, b = Sum omega tau Fs', c = Sum omega tau D,
//   ct = Sum omega tau t D, remaining = Sum omega exp(-kappa Fs').
DistributedPeak::Sums DistributedPeak::SumAt(double temperature, bool withDerivatives) const {
    const double kappa = kappa_[0];
    const double perEnergy = QOverK / temperature;
    thread_local std::vector<double> powers;
    powers.assign(nodes_.size(), 0.0);
    // A lower bound of the sum: kappa Fs' < kappa a T e^u' / (x' + 1), from E2(x) < e^-x/(x+1).
    double lowerBound = 0;
    for (std::size_t j = nodes_.size(); j-- > 0;) {
        const double x = perEnergy * nodes_[j].e;
        const double un = xm_ - x;
        if (un > ShallowExponent) {
            break;
        }
        powers[j] = std::exp(un);
        const double bound = kappa * a_ * temperature * powers[j] / (x + 1);
        if (bound < 1) {
            lowerBound += nodes_[j].weight * powers[j] * (1 - bound);
        }
    }
    Sums sums;
    for (std::size_t j = nodes_.size(); j-- > 0;) {
        const Node& n = nodes_[j];
        const double x = perEnergy * n.e;
        if (xm_ - x > ShallowExponent) {
            break;
        }
        const double eu = powers[j];
        const double bound = kappa * a_ * temperature * eu / (x + 1);
        if (n.weight * eu * bound < NegligibleRelease * lowerBound) {
            const double share = n.weight * eu;
            sums.a += share;
            sums.at += share * n.t;
            sums.remaining += n.weight;
            continue;
        }
        const ScaledExpIntegrals s = ScaledExpIntegralsAt(x);
        const double f = a_ * (temperature * eu * s.s2 - t0_ * n.startTerm);
        const double released = kappa * f;
        if (released > EmptyExponent) {
            break;
        }
        const double full = std::exp(-released);
        const double share = n.weight * eu * full;
        sums.a += share;
        sums.remaining += n.weight * full;
        if (withDerivatives) {
            const double d = -a_ * QOverK * (eu * s.s1 - n.startE1);
            sums.at += share * n.t;
            sums.b += share * f;
            sums.c += share * d;
            sums.ct += share * n.t * d;
        }
    }
    return sums;
}

DistributedPeak::Sums DistributedPeak::SumAtTime(double time, bool withDerivatives,
                                                 double& temperature) const {
    const double kappa = kappa_[0];
    Sums sums;
    for (std::size_t j = nodes_.size(); j-- > 0;) {
        const Node& n = nodes_[j];
        const MeasuredLevel::Integrals m = measured_[j].At(time);
        temperature = m.temperature;
        if (m.empty) {
            break;
        }
        const double f = a_ * m.phi;
        const double released = kappa * f;
        if (released > EmptyExponent) {
            break;
        }
        const double eu = std::exp(m.d);
        const double full = std::exp(-released);
        const double share = n.weight * eu * full;
        sums.a += share;
        sums.remaining += n.weight * full;
        if (withDerivatives) {
            const double d = -a_ * QOverK * m.psi;
            sums.at += share * n.t;
            sums.b += share * f;
            sums.c += share * d;
            sums.ct += share * n.t * d;
        }
    }
    return sums;
}

double DistributedPeak::Evaluate(double temperature, double* gradient) const {
    return EvaluateSums(SumAt(temperature, gradient != nullptr), temperature, gradient);
}

double DistributedPeak::EvaluateAtTime(double time, double* gradient) const {
    double temperature = 0;
    const Sums s = SumAtTime(time, gradient != nullptr, temperature);
    return EvaluateSums(s, temperature, gradient);
}

double DistributedPeak::EvaluateSums(const Sums& s, double temperature, double* gradient) const {
    const double g =
        s.a > 0 ? std::log(s.a) - logPeakSum_[0] : -std::numeric_limits<double>::infinity();
    const double shape = g > NegligibleValue ? std::exp(g) : 0.0;
    const double value = p_.im * shape;
    if (gradient == nullptr) {
        return value;
    }
    if (shape == 0) {
        for (int i = 0; i < 4; ++i) {
            gradient[i] = 0;
        }
        return 0;
    }
    const double kappa = kappa_[0];
    const double logPDerivativeTm = -(2 + xm_) / p_.tm;
    const double logPDerivativeE = 1 / p_.e + QOverK / p_.tm;
    const double byTm =
        (-(xm_ / p_.tm) * s.a - kappa * logPDerivativeTm * s.b - s.b * kappa_[1 + SlotTm]) / s.a;
    const double byE = (QOverK * (1 / p_.tm - 1 / temperature) * s.a -
                        kappa * (logPDerivativeE * s.b + s.c) - s.b * kappa_[1 + SlotE]) /
                       s.a;
    const double byWidth =
        (-(QOverK / temperature) * s.at - kappa * s.ct - s.b * kappa_[1 + SlotWidth]) / s.a;
    gradient[TmIndex] = value * (byTm - logPeakSum_[1 + SlotTm]);
    gradient[ImIndex] = shape;
    gradient[EIndex] = value * (byE - logPeakSum_[1 + SlotE]);
    gradient[KineticIndex] = value * (byWidth - logPeakSum_[1 + SlotWidth]);
    return value;
}

double DistributedPeak::LogNuOverBeta() const {
    return std::log(kappa_[0] * a_) + xm_;
}

std::array<double, 3> DistributedPeak::LogNuOverBetaGradient() const {
    // ln(kappa a e^xm), a e^xm that of the distribution's centre.
    const double kappa = kappa_[0];
    return {-(2 + xm_) / p_.tm + kappa_[1 + SlotTm] / kappa,
            1 / p_.e + QOverK / p_.tm + kappa_[1 + SlotE] / kappa, kappa_[1 + SlotWidth] / kappa};
}

double DistributedPeak::AreaOverHeight() const {
    // Each level releases its share omega of the charge: int I dT = 1 in the unit where
    // I(T) = a kappa Sum omega tau, so the area over the height is 1 / (a kappa Sum_m).
    return 1 / (a_ * kappa_[0] * std::exp(logPeakSum_[0]));
}

double DistributedPeak::RemainingFraction(double temperature) const {
    return SumAt(temperature, false).remaining;
}

} // namespace vorn::analysis
