#pragma once

#include "analysis/FitSettings.h"

#include <optional>

namespace vorn {

// The kinetics a fit gives all its peaks: one kinetics; 自動, each peak's chosen by BIC; or 標準,
// the command line's default, first order with general order tried too for a glow curve of an
// automatic count (analysis/FitCurve.h).
struct KineticsSetting {
    enum class Mode { Given, Automatic, Standard };
    Mode mode = Mode::Standard;
    // The kinetics given; first order for the other modes.
    analysis::Kinetics kinetics = analysis::Kinetics::FirstOrder;

    static KineticsSetting Given(analysis::Kinetics kinetics) { return {Mode::Given, kinetics}; }
    static KineticsSetting Automatic() { return {Mode::Automatic}; }
    static KineticsSetting Standard() { return {Mode::Standard}; }
    bool operator==(const KineticsSetting&) const = default;
};

// The choices of a fit that the analysis page offers, as the user made them. The defaults are the
// form's: an automatic count, an automatic background, 標準 kinetics, least squares.
struct FitChoices {
    // 1 to analysis::MaxPeakCount; none for 自動.
    std::optional<int> peakCount;
    // None for 自動: none or exponential, whichever BIC prefers.
    std::optional<analysis::Background> background;
    KineticsSetting kinetics;
    bool robust = false;
    bool operator==(const FitChoices&) const = default;
};

} // namespace vorn
