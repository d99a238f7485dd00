#pragma once

#include "calc/CalcState.h"
#include "calc/Exponential.h"

#include <cstdint>
#include <functional>

namespace vorn {

// Receives each point of the sweep: the temperature in K and the current in nA.
using PointConsumer = std::function<void(double temperature, double current)>;

// Lets the caller of a long sweep follow it and stop it.
class SweepObserver {
public:
    virtual ~SweepObserver() = default;
    // Asked between points and every few thousand trapezoids; true ends the sweep with EAbort,
    // leaving what was done as a fault would.
    virtual bool StopRequested() = 0;
    // Called once before the first point, with the number of points the sweep will deliver.
    virtual void SweepStarting(std::uint64_t totalPoints) { (void)totalPoints; }
    // Called after each point has been handed to the consumer and counted for the peak.
    virtual void PointDone(std::uint64_t pointsDone) { (void)pointsDone; }
};

struct SweepOptions {
    // Told once per sweep when an exponential's argument is 709.78 or more.
    Exponential::RangeErrorReport onRangeError;
    SweepObserver* observer = nullptr;
    // The threads that evaluate the exponentials, the caller's included; 0 for as many as the
    // process may run on. A short sweep uses one whatever this says; the points, the faults and
    // the final state do not depend on it.
    unsigned threads = 0;
};

// The thermally stimulated discharge current of one trap level, first-order kinetics, linear
// heating, at T = T0, T0 + 1, ... up to Tend:
//
//   I(T) = q Nt S nu exp(-Et / kT) exp(-(nu / beta) * integral from T0 to T of exp(-Et / kT') dT')
//
// with the integral a trapezoid sum of step h over T' = T0, T0 + h, ... (each sum rounded to
// double). Each point's sum continues the previous point's trapezoids, which is what rebuilding
// it from T0 would repeat value for value: points, peak, faults and the final state of every
// field are those of the rebuilding formulation, at the cost of one pass over the trapezoids.
//
// Expects the temperatures to have passed CheckTemperatures and PeakCurrent to be 0. Throws the
// floating-point faults (EInvalidOp, EZeroDivide, EOverflow) at the faulting operation, any
// exception of the consumer, or EAbort when the observer asks to stop.
void ComputeCurve(CalcState& state, const PointConsumer& consumer,
                  const SweepOptions& options = {});

// How many points a sweep of this state delivers, for progress displays.
std::uint64_t SweepPointCount(const CalcState& state);

} // namespace vorn
