#pragma once

#include "analysis/FitResult.h"

#include <cstddef>
#include <vector>

namespace vorn::analysis {

// The uncertainty of the model, beside the standard errors given it. A curve that no model
// describes to its noise is described about as well by several: a peak count more or fewer,
// another background, another kinetics. Each gives the tallest peak another E, often by many of
// the standard errors each fit claims, and the data do not say which is right. The spread over
// them is the uncertainty of the model (Burnham and Anderson's unconditional variance: each
// model's estimate weighted by its posterior weight from BIC, w ~ exp(-BIC / 2)):
//     sigma_model^2 = sum_i w_i (theta_i - theta)^2
// about the value reported, theta, over the rivals whose peak matches the reported one (the
// nearest in Tm, each the other's nearest, within half the wider FWHM, itself not degenerate), the
// weights taken over those. Every fit the analysis tried is a rival, a fit passed over for another
// peak's fault too: its peak that matches tells as much. The total adds the standard error,
// widened for residuals that run together:
//     sigma_total^2 = (f sigma)^2 + sigma_model^2,   f = sqrt(tau)
// for residuals of integrated correlation time tau = 1 + 2 sum_k rho_k (n / tau of n residuals
// are independent; the sum runs over Geyer's initial positive sequence of the autocorrelations).
// Where the residuals are noise, tau lies within a few 1/sqrt(n) of 1 and f is 1; where a model
// describes the curve the rivals weigh nothing beside it, and the total is the standard error.
//
// The weights are those of BIC with the same widening: the objective over the noise is worth
// 1/tau as much evidence, and the penalty counts the independent residuals,
//     BIC_w = (BIC - p ln n) / tau + p ln(n / tau),
// so that fits the correlated misfit cannot tell apart share the weight.
struct Rival {
    const FitResult* result = nullptr;
    // On one scale with the others': the dispersion-scaled BIC (analysis/fit/FitStatistics.h).
    double bic = 0;
};

// The integrated correlation time of residuals, each in units of its own noise.
double CorrelationTime(const std::vector<double>& residuals);

// The widening f of the chosen fit's standard errors, from its correlation time.
double SigmaWidening(const FitStatistics& statistics);

// Fills the chosen fit's sigma model and total for Tm, E and nu (nu over the rivals whose peak has
// the same kinetics, its spread taken in ln nu) and its sigmaWidening; the model's sigmas only
// where some rival besides the chosen one has a weight. Returns each rival's weight.
std::vector<double> AddModelUncertainty(FitResult& chosen, const std::vector<Rival>& rivals);

// The same model fitted by another objective, where the data do not choose between them (counts
// that least squares keeps because no model reaches their noise, whose Poisson fit weighs the
// misfit elsewhere): the two fits of each peak count as equal rivals, and half the square of
// their difference joins the uncertainty of the model (Tm, E, and nu where the kinetics agree;
// the peaks matched as AddModelUncertainty matches them), the totals with it. Call after
// AddModelUncertainty.
void AddObjectiveSpread(FitResult& chosen, const FitResult& otherObjective);

} // namespace vorn::analysis
