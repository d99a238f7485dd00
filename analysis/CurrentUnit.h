#pragma once

namespace vorn::analysis {

// The unit of the measured values. A current gives the trap density and the released charge;
// counts (arbitrary units, e.g. a thermoluminescence glow curve) give neither.
enum class CurrentUnit { Nanoampere, Picoampere, Microampere, Ampere, Counts };

// Amperes per unit of a current; 0 for counts, which carry no charge.
constexpr double AmperesPerUnit(CurrentUnit unit) {
    switch (unit) {
    case CurrentUnit::Nanoampere:
        return 1e-9;
    case CurrentUnit::Picoampere:
        return 1e-12;
    case CurrentUnit::Microampere:
        return 1e-6;
    case CurrentUnit::Ampere:
        return 1.0;
    case CurrentUnit::Counts:
        return 0;
    }
    return 0;
}

} // namespace vorn::analysis
