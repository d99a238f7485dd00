#pragma once

#include "analysis/SeriesFit.h"

#include <string>

namespace vorn::analysis {

// The reports of a series, the same for `vorn-cli fit` with several curves and the window's
// Export; numbers written with '.', LF line ends, as the reports of one fit.

// One JSON object: method (each, heating_rate, global, windowing, bucci, distribution or
// tm_tstop); peaks, for heating_rate and global: per matched peak its number, kinetics, the shared
// e_eV, e_sigma_eV, nu_Hz, nu_sigma_Hz and the kinetics' parameters (order_b, alpha, r_ratio,
// e_width_eV, each with its sigma, null where the kinetics has none), and for heating_rate the
// line's r2, line_chi2_reduced and points (file, beta_K_min, tm_K, tm_sigma_K, inverse_tm_per_K,
// ln_tm2_over_beta); curves: per curve file, beta_K_min, fom_percent, warnings and its own peaks as
// the report of one fit has them (for global, its Tm and heights with the shared levels); for
// tm_tstop, tstop (per curve file, tstop_K, tm_K, tm_sigma_K, e_initial_rise_eV,
// e_initial_rise_sigma_eV) and plateaus (tm_K, e_eV, tstop_from_K, tstop_to_K, continuous,
// tm_to_K, e_to_eV, curves); for a global fit of isothermal curves, isothermal (per curve file,
// iso_K, n0, n0_sigma, objective_value, points), objective_value and dispersion; warnings of the
// series. The relaxation methods add their parts (analysis/RelaxationReports.h) after the peaks.
std::string SeriesJsonReport(const SeriesResult& result);

// The tables of a series, each a header line and a line per row:
// - Curves: a line per curve and peak, the curve's file and heating rate first, then the columns
//   of the peak table of one fit;
// - Windows, Compensation, RelaxationMap, Loss, Distribution: the relaxation methods' tables
//   (analysis/RelaxationReports.h), empty but for the header where the method has none.
enum class SeriesTable { Curves, Windows, Compensation, RelaxationMap, Loss, Distribution };
std::string SeriesCsv(const SeriesResult& result, SeriesTable table);
// The table of a method: Windows for Windowing, RelaxationMap for Bucci, Distribution for
// Distribution, Curves for the others.
SeriesTable DefaultTable(SeriesMethod method);
std::string SeriesCsv(const SeriesResult& result);

// A readable report: the shared levels (with each heating-rate line's points), then each curve's
// peaks, the series' warnings, and for each curve fitted on its own its whole report.
std::string SeriesTextReport(const SeriesResult& result);

} // namespace vorn::analysis
