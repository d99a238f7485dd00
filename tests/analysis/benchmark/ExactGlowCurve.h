#pragma once

#include <vector>

namespace vorn::analysis::testing {

// A first-order trap level as a glow curve shows it: peak temperature Tm (K), height Im and
// activation energy E (eV); its escape frequency follows from the heating rate.
struct TrueLevel {
    double tm = 0;
    double im = 0;
    double e = 0;
};

// nu (s^-1) from the maximum condition nu/beta = E/(k Tm^2) exp(E/(k Tm)), beta in K/s.
double EscapeFrequency(const TrueLevel& level, double heatingRateSI);

// The glow curve of first-order levels under linear heating from the first temperature, by
// integrating the rate equation dn/dT = -(nu/beta) n exp(-E/kT) itself: the integral of
// exp(-E/kT') from T0 to each temperature by Gauss-Kronrod quadrature in the extended format,
// interval by interval, so that nothing of the fit's closed form (the exponential integral E2)
// goes into it. Each level's I = nu n exp(-E/kT), scaled so that its maximum is Im. Relative
// accuracy about 1e-15.
std::vector<double> ExactGlowCurve(const std::vector<TrueLevel>& levels,
                                   const std::vector<double>& temperatures, double heatingRateSI);

} // namespace vorn::analysis::testing
