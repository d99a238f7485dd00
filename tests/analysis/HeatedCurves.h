#pragma once

#include "analysis/FitSettings.h"
#include "analysis/MeasuredCurve.h"

#include <random>
#include <vector>

namespace vorn::analysis::testing {

// One trap level of a glow curve made in time: dn/dt = -s exp(-E/kT) f(n), with f(n) = n in
// first order, n0 (n/n0)^b in general order (s then s' n0^(b-1), the frequency the fit reports).
struct HeatedLevel {
    double e;         // eV
    double frequency; // s^-1
    double n0;        // counts the level releases
    double order = 1; // b, general order only
    Kinetics kinetics = Kinetics::FirstOrder;
};

// A reader's heating: the heater follows a ramp that starts fast and slows down,
//     Th(t) = start + rise (1 - e^(-t/slowing)) + rate t + ripple sin(2 pi t / period),
// and the sample follows the heater with a first-order lag, dTs/dt = (Th - Ts) / lag. The
// sample's temperature is what the curve records.
struct Heating {
    double start = 300;    // K
    double rise = 200;     // K
    double slowing = 150;  // s
    double rate = 0.15;    // K/s
    double ripple = 0.8;   // K
    double period = 19;    // s
    double lag = 5;        // s
    double channel = 0.5;  // s
    double duration = 320; // s
};

// The glow curve of `levels` along `heating`: the counts released in each channel (the
// difference of the occupations at its ends, integrated with the sample's temperature by
// Boost.Odeint at relative tolerance 1e-10), at the channel's middle time and the sample's
// temperature there, in counts, with the channels' times. Poisson noise when `generator` is given.
MeasuredCurve HeatedCurve(const std::vector<HeatedLevel>& levels, const Heating& heating,
                          std::mt19937* generator = nullptr);

} // namespace vorn::analysis::testing
