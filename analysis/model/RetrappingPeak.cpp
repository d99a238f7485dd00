#include "analysis/model/RetrappingPeak.h"

#include "analysis/model/OtorFraction.h"

#include <boost/math/tools/roots.hpp>
#include <ceres/jet.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vorn::analysis {

namespace {

using Jet = ceres::Jet<double, 3>;
enum Slot { SlotTm = 0, SlotE = 1, SlotParameter = 2 };

// A value below e^-40 Im (4e-18 Im) is taken as zero: no fit can tell it from zero.
constexpr double NegligibleValue = -40;

double ValueOf(double v) {
    return v;
}
template <int N> double ValueOf(const ceres::Jet<double, N>& v) {
    return v.a;
}

// The surviving share u(J), ln phi(J) and psi(J) = -d ln phi / dJ of each kinetics, for plain
// numbers and for Jets alike.
template <class S> S MixedFraction(const S& j, const S& alpha) {
    using std::exp;
    return (1.0 - alpha) * exp(-j) / (1.0 - alpha * exp(-j));
}
template <class S> S MixedLogPhi(const S& j, const S& alpha) {
    using std::exp;
    using std::log;
    using std::log1p;
    return log(1.0 - alpha) - j - 2.0 * log1p(-alpha * exp(-j));
}
template <class S> S MixedPsi(const S& j, const S& alpha) {
    using std::exp;
    const S y = alpha * exp(-j);
    return (1.0 + y) / (1.0 - y);
}

// u(J), ln u and ln phi = 2 ln u - ln(R + (1 - R) u) of OTOR. For Jets, one Newton step on
// h = R/u - (1 - R) ln u - R - J in the dual numbers: the value stays (h is zero to rounding),
// the derivatives become those of the implicit function, ln u moving with u as du/u.
struct OtorShares {
    const OtorFraction& fraction;

    template <class S> std::pair<S, S> Of(const S& j, const S& r) const {
        const OtorFraction::Share share = fraction.At(ValueOf(j));
        if constexpr (std::is_same_v<S, double>) {
            return {share.u, share.logU};
        } else {
            const double r0 = ValueOf(r);
            const S h = r / share.u - (1.0 - r) * share.logU - r - j;
            const double slope = -r0 / (share.u * share.u) - (1 - r0) / share.u;
            const S du = -h / slope;
            return {share.u + du, share.logU + du / share.u};
        }
    }
    template <class S> S Fraction(const S& j, const S& r) const { return Of(j, r).first; }
    template <class S> S LogPhi(const S& j, const S& r) const {
        using std::log;
        const auto [u, logU] = Of(j, r);
        return 2.0 * logU - log(r + (1.0 - r) * u);
    }
    template <class S> S Psi(const S& j, const S& r) const {
        const S u = Of(j, r).first;
        const S d = r + (1.0 - r) * u;
        return u * (2.0 * r + (1.0 - r) * u) / (d * d);
    }
};

// The functions of the peak's kinetics: mixed order's closed forms, or OTOR's through `otor`.
struct Kinetic {
    Kinetics kinetics;
    OtorShares otor;

    template <class S> S Fraction(const S& j, const S& p) const {
        return kinetics == Kinetics::MixedOrder ? MixedFraction(j, p) : otor.Fraction(j, p);
    }
    template <class S> S LogPhi(const S& j, const S& p) const {
        return kinetics == Kinetics::MixedOrder ? MixedLogPhi(j, p) : otor.LogPhi(j, p);
    }
    template <class S> S Psi(const S& j, const S& p) const {
        return kinetics == Kinetics::MixedOrder ? MixedPsi(j, p) : otor.Psi(j, p);
    }
};

// kappa psi(kappa Fsm) = 1, solved for ln kappa between bounds that widen until they bracket
// the root: at kappa -> 0 the left side goes to 0, and it exceeds 1 at kappa = 1 in mixed order
// (psi >= 1) and for kappa large enough in OTOR (kappa psi -> 2/Fsm > 1 as kappa -> inf).
double SolveKappa(const Kinetic& kinetic, double fsm, double p) {
    auto excess = [&](double logKappa) {
        const double kappa = std::exp(logKappa);
        return std::log(kappa * kinetic.Psi(kappa * fsm, p));
    };
    double lower = -2, upper = 1;
    for (int i = 0; i < 60 && excess(lower) > 0; ++i) {
        lower -= 2;
    }
    for (int i = 0; i < 60 && excess(upper) < 0; ++i) {
        upper += 2;
    }
    boost::math::tools::eps_tolerance<double> tolerance(52);
    std::uintmax_t iterations = 200;
    const auto [a, b] =
        boost::math::tools::toms748_solve(excess, lower, upper, tolerance, iterations);
    return std::exp((a + b) / 2);
}

Jet Of(const std::array<double, 4>& dual) {
    Jet j(dual[0]);
    for (int i = 0; i < 3; ++i) {
        j.v[i] = dual[static_cast<std::size_t>(i) + 1];
    }
    return j;
}

std::array<double, 4> DualOf(const Jet& j) {
    return {j.a, j.v[0], j.v[1], j.v[2]};
}

} // namespace

RetrappingPeak::RetrappingPeak(const PeakParameters& peak, double startTemperature,
                               const HeatingPath* path)
    : p_(peak), level_(peak.tm, peak.e, startTemperature, path), otor_(peak.parameter) {
    if (p_.kinetics != Kinetics::MixedOrder && p_.kinetics != Kinetics::OneTrapOneCentre) {
        throw std::invalid_argument("a retrapping peak is of mixed order or OTOR");
    }
    const Kinetic kinetic{p_.kinetics, {otor_}};
    const double fsm = level_.Fsm();
    const double kappa = SolveKappa(kinetic, fsm, p_.parameter);
    Jet fsmJet(fsm);
    fsmJet.v[SlotTm] = level_.FsmDerivativeTm();
    fsmJet.v[SlotE] = level_.FsmDerivativeE();
    const Jet parameter(p_.parameter, SlotParameter);
    // One Newton step in the dual numbers on kappa psi(kappa Fsm) - 1 = 0: d kappa / d theta =
    // -(dG/d theta) / (dG/d kappa).
    const Jet fixedKappa(kappa);
    const Jet residual = fixedKappa * kinetic.Psi(fixedKappa * fsmJet, parameter) - 1.0;
    const ceres::Jet<double, 1> k1(kappa, 0);
    const ceres::Jet<double, 1> slope =
        k1 * kinetic.Psi(k1 * fsm, ceres::Jet<double, 1>(p_.parameter));
    const Jet kappaJet = fixedKappa - residual / slope.v[0];
    kappa_ = DualOf(kappaJet);
    kappa_[0] = kappa;
    logPhiAtPeak_ = DualOf(kinetic.LogPhi(kappaJet * fsmJet, parameter));
}

double RetrappingPeak::Evaluate(double temperature, double* gradient) const {
    return EvaluateTerms(level_.At(temperature), gradient);
}

double RetrappingPeak::EvaluateAtTime(double time, double* gradient) const {
    return EvaluateTerms(level_.AtTime(time), gradient);
}

double RetrappingPeak::EvaluateTerms(const LevelIntegral::Terms& t, double* gradient) const {
    if (t.d > LevelIntegral::DeadExponent) {
        if (gradient != nullptr) {
            for (int i = 0; i < 4; ++i) {
                gradient[i] = 0;
            }
        }
        return 0;
    }
    if (gradient == nullptr) {
        const double j = std::max(kappa_[0] * t.fs, 0.0);
        const double g =
            t.d + Kinetic{p_.kinetics, {otor_}}.LogPhi(j, p_.parameter) - logPhiAtPeak_[0];
        return g > NegligibleValue ? p_.im * std::exp(g) : 0.0;
    }
    Jet fs(t.fs);
    fs.v[SlotTm] = level_.FsDerivativeTm(t);
    fs.v[SlotE] = level_.FsDerivativeE(t);
    Jet d(t.d);
    d.v[SlotTm] = level_.DDerivativeTm();
    d.v[SlotE] = level_.DDerivativeE(t);
    Jet j = Of(kappa_) * fs;
    if (j.a < 0) {
        // Only at T0 itself, by rounding: the model starts there with nothing released.
        j = Jet(0.0);
    }
    const Jet g = d + Kinetic{p_.kinetics, {otor_}}.LogPhi(j, Jet(p_.parameter, SlotParameter)) -
                  Of(logPhiAtPeak_);
    const double shape = g.a > NegligibleValue ? std::exp(g.a) : 0.0;
    const double value = p_.im * shape;
    gradient[TmIndex] = value * g.v[SlotTm];
    gradient[ImIndex] = shape;
    gradient[EIndex] = value * g.v[SlotE];
    gradient[KineticIndex] = value * g.v[SlotParameter];
    return value;
}

double RetrappingPeak::LogNuOverBeta() const {
    return std::log(kappa_[0] * level_.A()) + level_.Xm();
}

std::array<double, 3> RetrappingPeak::LogNuOverBetaGradient() const {
    // ln(kappa a e^xm).
    const double kappa = kappa_[0];
    return {level_.LogPDerivativeTm() + kappa_[1 + SlotTm] / kappa,
            level_.LogPDerivativeE() + kappa_[1 + SlotE] / kappa,
            kappa_[1 + SlotParameter] / kappa};
}

double RetrappingPeak::AreaOverHeight() const {
    // int[T0..inf] I dT = n0 beta-scaled: with e^(xm - x) dT = dJ / (kappa a) the integral of
    // phi over J from 0 to infinity is u(0) - u(inf) = 1, so the area over the height is
    // 1 / (kappa a phi(Jm)).
    return std::exp(-logPhiAtPeak_[0]) / (kappa_[0] * level_.A());
}

double RetrappingPeak::RemainingFraction(double temperature) const {
    const LevelIntegral::Terms t = level_.At(temperature);
    if (t.d > LevelIntegral::DeadExponent) {
        return 0;
    }
    return Kinetic{p_.kinetics, {otor_}}.Fraction(std::max(kappa_[0] * t.fs, 0.0), p_.parameter);
}

} // namespace vorn::analysis
