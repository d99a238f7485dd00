#pragma once

#include "analysis/fit/GlobalFit.h"

#include <vector>

namespace vorn::analysis {

// The parameters of a fit of several curves at once, as GlobalCurveResiduals takes them: for
// each peak the shared (E, ln nu[, parameter]), for each curve its own block (each peak's height
// in the curve's scaled unit, then its background's parameters), and which of them are held.
struct GlobalParameters {
    std::vector<std::vector<double>> shared;
    std::vector<std::vector<double>> own;
    std::vector<std::vector<int>> sharedHeld; // indices into each shared block
    std::vector<std::vector<int>> ownHeld;    // indices into each curve's own block
};

// ln nu, nu in s^-1: from e^-50 (general order's s' n0^(b-1) may be that small in some units) to
// e^120, far beyond any trap.
inline constexpr double LowestLogNu = -50;
inline constexpr double HighestLogNu = 120;

// The starts: each shared parameter the median of the curves' own fits, each curve's heights and
// background its own fit's, all inside their bounds; and the settings' held values (the first
// curve's, which every curve of a series shares) at their places: E and the kinetics' parameter
// in the shared blocks, a height in every curve's own block (in its scaled unit). A held Tm has
// no place: the series refuses it before (SeriesFit.h).
GlobalParameters GlobalStarts(const std::vector<GlobalCurve>& curves,
                              const std::vector<Kinetics>& kinetics);

} // namespace vorn::analysis
