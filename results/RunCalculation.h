#pragma once

#include "calc/CalcState.h"
#include "calc/ComputeCurve.h"
#include "calc/Parameters.h"
#include "results/ResultTexts.h"

#include <optional>
#include <string>

namespace vorn {

// The calculation of a Run, the same for the window, the command-line tool, the tests and the
// benchmarks, once the front end has emptied its results: reads the eight texts into the state,
// checks the temperatures, writes the header, resets the peak current and sweeps, appending each
// point's data line to the lists and then handing the point to `onPoint` (the window's chart, the
// tool's CSV rows).
//
// Returns the message of the temperature check that failed (nothing is written then), or
// nothing when the sweep ran to its end. Throws what reading and sweeping throw: EConvertError,
// the floating-point faults, EAbort from the observer, and whatever the lists or `onPoint`
// throw; what was done before stays done.
std::optional<std::string> RunCalculation(CalcState& state, const ParameterTexts& texts,
                                          ResultLists& lists, const PointConsumer& onPoint,
                                          const SweepOptions& options = {});

} // namespace vorn
