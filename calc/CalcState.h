#pragma once

namespace vorn {

// Everything the calculation knows, 22 doubles in this order. The window holds one for its whole
// life; it starts all zero and only a Run assigns it, field by field, so a Run that stops early
// leaves a mixture of new and old values.
struct CalcState {
    double TrapDensity = 0;            // Nt as typed, cm^-2
    double TrapDensitySI = 0;          // m^-2
    double ActivationEnergy = 0;       // Et as typed, eV
    double ActivationEnergyJ = 0;      // J
    double EscapeFrequency = 0;        // nu_t, Hz
    double HeatingRate = 0;            // beta as typed, K/min
    double HeatingRateSI = 0;          // K/s
    double Temperature = 0;            // sweep temperature T of the current point, K
    double IntegrationTemperature = 0; // integration variable T', K
    double PeakCurrent = 0;            // largest current of the last sweep, nA
    double PeakTemperature = 0;        // where it was reached, K
    double StartTemperature = 0;       // T0, K
    double EndTemperature = 0;         // Tend, K
    double IntegrationStep = 0;        // h, K
    double Area = 0;                   // S as typed, mm^2
    double AreaSI = 0;                 // m^2
    double Boltzmann = 0;              // J/K
    double CurrentFactor = 0;          // q * Nt * S * nu_t, A
    double Integral = 0;               // trapezoid sum for the current point, K
    double UpperTerm = 0;              // integrand at the upper end of the current trapezoid
    double LowerTerm = 0;              // integrand at the lower end of the current trapezoid
    double Current = 0;                // A between its two stores, nA afterwards

    bool operator==(const CalcState&) const = default;
};

} // namespace vorn
