#pragma once

// The relaxation methods' parts of a series' reports (analysis/SeriesReports.h, which the front
// ends use): the windows, the compensation, the relaxation map, the dielectric loss and the
// distributions, in the JSON, the text and the tables.

#include "analysis/ReportParts.h"
#include "analysis/SeriesFit.h"

#include <string>

namespace vorn::analysis {

// Adds windows, compensation (null, with compensation_reason, where it has too few relaxations),
// relaxation_map, dielectric (null, with dielectric_reason, without a field or a charge) for
// Windowing and Bucci, and distribution (one entry per curve) for Distribution.
void AddRelaxationJson(Json& j, const SeriesResult& result);

// The readable part: the windows, the compensation and its verdict, the relaxation map's lines,
// the dielectric strengths and each spectrum's maximum, each distribution with its table.
std::string RelaxationText(const SeriesResult& result);

// One line per window: file, peak and the window's quantities as the JSON has them.
std::string WindowsCsv(const SeriesResult& result);
// The points of the compensation plot: file, E, ln tau0, their sigmas and covariance; for
// Windowing the windows', for Bucci each curve's Arrhenius line.
std::string CompensationCsv(const SeriesResult& result);
// file, t_K, tau_s: every point of every curve's relaxation map.
std::string RelaxationMapCsv(const SeriesResult& result);
// t_K, f_Hz, epsilon_loss: every spectrum of the Debye loss; the header alone without one.
std::string LossCsv(const SeriesResult& result);
// file, e_eV, density: every distribution.
std::string DistributionCsv(const SeriesResult& result);

} // namespace vorn::analysis
