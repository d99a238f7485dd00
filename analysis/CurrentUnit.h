#pragma once

namespace vorn::analysis {

// The unit of the measured values. A current gives the trap density and the released charge;
// counts (arbitrary units, e.g. a thermoluminescence glow curve) give neither.
enum class CurrentUnit { Nanoampere, Picoampere, Microampere, Ampere, Counts };

} // namespace vorn::analysis
