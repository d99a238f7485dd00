#pragma once

#include "analysis/FitResult.h"

#include <optional>
#include <span>
#include <string_view>

namespace vorn::analysis {

// Every quantity a fitted peak reports, in the order of the reports' columns.
enum class PeakField {
    Tm,
    Im,
    E,
    Nu,
    EffectiveFrequency,
    Order,
    Alpha,
    RetrappingRatio,
    EnergyWidth,
    TrapDensity,
    Charge,
    Area,
    Fwhm,
    SymmetryFactor,
    InitialRiseE,
    PeakShapeE,
    BucciFieschiE,
    BucciFieschiTau0,
};

// Which fits a quantity belongs to.
enum class FieldScope {
    Always,
    // The parameter of a kinetics (`held` names it): a peak of another kinetics has none. The
    // machine-readable reports keep the column, empty, for every fit; the window shows it when a
    // peak has it.
    KineticParameter,
    // Nt and the charge need a current. The window leaves their columns out for counts; the
    // machine-readable reports keep them, empty, so that a script reads one layout whatever the
    // unit.
    Currents,
};

// One row of the table of peak quantities: what every reader of a PeakResult needs to know
// about a quantity, written once.
struct PeakFieldInfo {
    PeakField field;
    const char* key;      // column of the JSON and CSV reports: "tm_K"
    const char* sigmaKey; // its standard error's column, or null where it has none
    const char* name;     // short name: "Tm", "E", "b"; a held parameter is named so by --fix
    const char* heading;  // heading of the text report; the curve's unit follows Im's
    const char* unit;     // "K", "eV", ...; empty where none or where it is the curve's own
    std::optional<double> (*value)(const PeakResult&);
    std::optional<double> (*sigma)(const PeakResult&); // null where it has none
    std::optional<PeakQuantity> held; // the fit's parameter, which the fit can hold at a value
    FieldScope scope;
    // A model-free estimate's assumption about the kinetics, and the bias it is known to keep:
    // "any kinetics" (the initial rise, where every kinetics rises as exp(-E/kT)), with the tilt
    // the trap's emptying leaves it, or "first order" (Chen's peak-shape formulas and
    // Bucci-Fieschi's ln tau, given for first-order peaks only); null for the fit's quantities.
    const char* assumes = nullptr;
    // The uncertainty of the model and the total beside the standard error given the model
    // (PeakResult::eSigmaModel, ...): their columns and values, null where a quantity has none.
    const char* modelSigmaKey = nullptr;
    const char* totalSigmaKey = nullptr;
    std::optional<double> (*modelSigma)(const PeakResult&) = nullptr;
    std::optional<double> (*totalSigma)(const PeakResult&) = nullptr;
};

std::span<const PeakFieldInfo> PeakFields();
const PeakFieldInfo& InfoOf(PeakField field);

// Whether a quantity belongs to this fit (FieldScope): a kinetics' parameter when one of its
// peaks has that kinetics, Nt and the charge when it is of currents.
bool Applies(const PeakFieldInfo& info, const FitResult& result);

// The parameters a fit can hold, by the names --fix and the messages use: "Tm", "Im", "E", "b",
// "alpha", "R", "sigmaE".
const char* HeldName(PeakQuantity quantity);
std::optional<PeakQuantity> HeldNamed(std::string_view name);

} // namespace vorn::analysis
