#pragma once

#include "analysis/MeasuredCurve.h"
#include "analysis/model/PeakModel.h"

#include <random>
#include <string>
#include <vector>

namespace vorn::analysis::testing {

// One trap level as the calculation page takes it (with the calculation's constants: the analysis
// reports it through analysis/CalculationLevel.h).
struct TrapLevel {
    double trapDensity;     // Nt, cm^-2
    double energy;          // eV
    double escapeFrequency; // Hz
};

struct CurveRange {
    double start;       // T0, K
    double end;         // K
    double heatingRate; // K/min
    double area;        // mm^2
    double step;        // the calculation's integration step h, K
};

// The sum of the levels' curves as Vorn's own calculation computes them (ReadParameters,
// CheckTemperatures, ComputeCurve: a point per kelvin, currents in nA).
MeasuredCurve CalculatedCurve(const std::vector<TrapLevel>& levels, const CurveRange& range);

// The peak temperature of a first-order level, from the maximum condition
// nu/beta = E/(k Tm^2) exp(E/(k Tm)), with the calculation's constants.
double PeakTemperature(const TrapLevel& level, double heatingRate);

// The peak temperature of a first-order level of energy `e` (eV) and frequency `nu` (s^-1) heated
// at `rate` K/s, from nu/beta = E/(k Tm^2) exp(E/(k Tm)) by bisection, with the analysis'
// constants: a series' Tm found independently of the fit's inverse of the maximum condition.
double FirstOrderPeakTemperature(double e, double nu, double rate);

// The exact model's curve of the given peaks, each of its own kinetics, at `temperatures` (T0 the
// first).
MeasuredCurve ModelCurve(const std::vector<PeakParameters>& peaks,
                         const std::vector<double>& temperatures);

std::vector<double> EvenTemperatures(double start, double end, int points);

// Gaussian noise of standard deviation `sigma` from a fixed random sequence.
void AddNoise(MeasuredCurve& curve, double sigma, std::mt19937& generator);

// The text of a curve as a two-column CSV.
std::string CsvText(const MeasuredCurve& curve);

} // namespace vorn::analysis::testing
