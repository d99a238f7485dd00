#pragma once

#include "analysis/FitResult.h"
#include "analysis/MeasuredCurve.h"

#include <string>

namespace vorn::analysis {

// The reports of a fit, the same for `vorn-cli fit` and the window's Export. All numbers are
// written with '.' whatever the locale, so that the files read back anywhere; line ends are LF.

// One JSON object: peak_count, fom_percent, r2, chi2_reduced, aic, bic, background,
// counts_tried (automatic count only), peaks (sorted by Tm: tm_K, tm_sigma_K, im, im_sigma,
// e_eV, e_sigma_eV, nu_Hz, nu_sigma_Hz, nt_cm2, charge_C, area, fwhm_K, mu_g,
// initial_rise_e_eV, peak_shape_e_eV, bucci_fieschi_e_eV, bucci_fieschi_tau0_s, and b with its
// sigma in general order), and the settings the fit used (sign: keep or flip; fit_range_K: the
// lower and upper temperature of the fit range, null for an end not given). Missing values are
// null.
std::string JsonReport(const FitResult& result);

// The peak table: a header line and one line per peak with the columns of the JSON peaks; an
// empty field for a missing value.
std::string PeakTableCsv(const FitResult& result);

// temperature_K,measured,fit,peak1,...,peakN[,background] at each measured point; the measured
// values negated when the fit negated them.
std::string ComponentsCsv(const MeasuredCurve& curve, const FitResult& result);

// A readable report: the settings, one line per peak with its standard errors, the model-free
// estimates, the background and the statistics (and the counts tried).
std::string TextReport(const FitResult& result, const std::string& source);

} // namespace vorn::analysis
