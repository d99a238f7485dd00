#pragma once

#include "analysis/FitSettings.h"
#include "analysis/RelaxationResult.h"
#include "analysis/SeriesFit.h"

#include <optional>
#include <vector>

namespace vorn::analysis {

// What the relaxation methods need beyond the fit of each curve.
struct RelaxationSettings {
    // The distribution's frequency law: a held frequency (Hz), or the compensation law (Tc in K,
    // tau_c in s, both or neither); without either, the frequency of the curve's fit of one
    // first-order peak.
    std::optional<double> heldFrequency;
    std::optional<double> compensationTemperature;
    std::optional<double> compensationTime;
    Regularisation regularisation = Regularisation::Gcv;
    // K: where the Debye loss is given; empty: at each relaxation's Tm.
    std::vector<double> lossTemperatures;
};

bool IsRelaxationMethod(SeriesMethod method);

// tau (s) of an Arrhenius line at T (K): tau0 exp(E/kT).
double RelaxationTimeAt(const ArrheniusLine& line, double t);

// Analyses a series by any method: EachCurve, HeatingRate and Global as FitSeries does, and the
// relaxation analysis of thermally stimulated discharge currents. For the latter every curve is
// fitted on its own first (FitSeries, EachCurve), in first order (relaxations are Debye's; other
// kinetics are refused) and, unless the settings give a count, as one peak without a background;
// the warnings of frequencies outside those of real traps are left out, since a dipole's
// relaxation frequency is no trap's (1e40 Hz is common in polymers).
// - Windowing: each curve a thermal window; its largest peak the relaxation it released
//   (WindowResult), the relaxation map of every window (BucciMap), the compensation point of
//   the windows' (E, ln tau0) with their covariances (FindCompensation) where there are three or
//   more, and the Debye loss.
// - Bucci: each curve's relaxation map and its Arrhenius line, the compensation of the lines
//   where there are three or more, and the Debye loss.
// - Distribution: each curve's distribution of activation energies (SolveDistribution) at the
//   frequency law of `relaxation`.
// The Debye loss needs a field for every curve (WindowConditions) and currents, whose peaks'
// charges give each relaxation's dielectric strength delta_eps = P0 / (eps0 E_p), P0 the
// charge over the area; its spectra are at LossFrequencies.
//
// Throws what FitSeries throws, ESettingsError for kinetics other than first order with a
// relaxation method and for a distribution whose kernels lie outside the data.
SeriesResult AnalyseSeries(const std::vector<SeriesCurve>& curves, const FitSettings& settings,
                           SeriesMethod method, const RelaxationSettings& relaxation = {},
                           SeriesObserver* observer = nullptr);

} // namespace vorn::analysis
