/*
 * Describes the reported quantities of a fitted peak in one constant table: names, unit, functions
 * that read the value and its errors, the quantity a fit can hold, and when the row makes sense.
 * Whether a row belongs in a result is decided at two levels: Applies judges the whole result,
 * while the row's reader gives none for a single peak without that value. HeldName and HeldNamed
 * translate between quantities and names by searching the same rows, so a name is spelled in one
 * place. InfoOf indexes instead of searching, which ties the order of the rows to PeakField.
 */
#include "analysis/PeakFields.h"

#include "analysis/KineticParameters.h"

#include <algorithm>

namespace vorn::analysis {

namespace {

// Attached to the peak-shape and Bucci-Fieschi rows. These have the scope Always, so they apply to
// peaks of other kinetics too, and this text is what states the assumption behind their numbers.
constexpr const char* FirstOrderOnly = "first order";
// The initial rise holds in any kinetics while the trap is nearly full; the points' top is set
// so that its emptying tilts the line by at most a quarter of the line's standard error
// (analysis/fit/InitialRise.h).
constexpr const char* InitialRiseAssumes =
    "any kinetics (reads E low by the trap's emptying below its points' top: at most 0.25 "
    "standard errors in first order, b times that in order b)";

using Value = std::optional<double>;

// A kinetics' parameter (or its sigma) where the peak's kinetics has it.
Value Own(const PeakResult& peak, PeakQuantity quantity, Value value) {
    // PeakResult keeps one parameter slot whatever the kinetics, so the number alone does not tell
    // whether it is b, alpha, R or sigmaE. Without this test the value of a general-order peak
    // would also be reported as its alpha.
    return HasParameter(peak.kinetics, quantity) ? value : std::nullopt;
}

// clang-format off
const PeakFieldInfo Fields[] = {
    {PeakField::Tm, "tm_K", "tm_sigma_K", "Tm", "Tm (K)", "K",
     [](const PeakResult& p) { return Value(p.tm); },
     [](const PeakResult& p) { return p.tmSigma; }, PeakQuantity::Tm, FieldScope::Always, nullptr,
     "tm_sigma_model_K", "tm_sigma_total_K",
     [](const PeakResult& p) { return p.tmSigmaModel; },
     [](const PeakResult& p) { return p.tmSigmaTotal; }},
    {PeakField::Im, "im", "im_sigma", "Im", "Im", "",
     [](const PeakResult& p) { return Value(p.im); },
     [](const PeakResult& p) { return p.imSigma; }, PeakQuantity::Im, FieldScope::Always},
    {PeakField::E, "e_eV", "e_sigma_eV", "E", "E (eV)", "eV",
     [](const PeakResult& p) { return Value(p.e); },
     [](const PeakResult& p) { return p.eSigma; }, PeakQuantity::E, FieldScope::Always, nullptr,
     "e_sigma_model_eV", "e_sigma_total_eV",
     [](const PeakResult& p) { return p.eSigmaModel; },
     [](const PeakResult& p) { return p.eSigmaTotal; }},
    {PeakField::Nu, "nu_Hz", "nu_sigma_Hz", "nu", "nu (Hz)", "Hz",
     [](const PeakResult& p) { return Value(p.nu); },
     [](const PeakResult& p) { return p.nuSigma; }, std::nullopt, FieldScope::Always, nullptr,
     "nu_sigma_model_Hz", "nu_sigma_total_Hz",
     [](const PeakResult& p) { return p.nuSigmaModel; },
     [](const PeakResult& p) { return p.nuSigmaTotal; }},
    {PeakField::EffectiveFrequency, "s_first_order_Hz", nullptr, "s", "s first order (Hz)", "Hz",
     [](const PeakResult& p) { return Value(p.effectiveFrequency); }, nullptr, std::nullopt,
     FieldScope::Always},
    {PeakField::Order, "order_b", "order_b_sigma", "b", "b", "",
     [](const PeakResult& p) { return Own(p, PeakQuantity::Order, p.parameter); },
     [](const PeakResult& p) { return Own(p, PeakQuantity::Order, p.parameterSigma); },
     PeakQuantity::Order, FieldScope::KineticParameter},
    {PeakField::Alpha, "alpha", "alpha_sigma", "alpha", "alpha", "",
     [](const PeakResult& p) { return Own(p, PeakQuantity::Alpha, p.parameter); },
     [](const PeakResult& p) { return Own(p, PeakQuantity::Alpha, p.parameterSigma); },
     PeakQuantity::Alpha, FieldScope::KineticParameter},
    {PeakField::RetrappingRatio, "r_ratio", "r_ratio_sigma", "R", "R", "",
     [](const PeakResult& p) { return Own(p, PeakQuantity::RetrappingRatio, p.parameter); },
     [](const PeakResult& p) { return Own(p, PeakQuantity::RetrappingRatio, p.parameterSigma); },
     PeakQuantity::RetrappingRatio, FieldScope::KineticParameter},
    {PeakField::EnergyWidth, "e_width_eV", "e_width_sigma_eV", "sigmaE", "sigmaE (eV)", "eV",
     [](const PeakResult& p) { return Own(p, PeakQuantity::EnergyWidth, p.parameter); },
     [](const PeakResult& p) { return Own(p, PeakQuantity::EnergyWidth, p.parameterSigma); },
     PeakQuantity::EnergyWidth, FieldScope::KineticParameter},
    {PeakField::TrapDensity, "nt_cm2", nullptr, "Nt", "Nt (cm-2)", "cm-2",
     [](const PeakResult& p) { return p.trapDensity; }, nullptr, std::nullopt, FieldScope::Currents},
    {PeakField::Charge, "charge_C", nullptr, "Q", "Q (C)", "C",
     [](const PeakResult& p) { return p.charge; }, nullptr, std::nullopt, FieldScope::Currents},
    {PeakField::Area, "area", nullptr, "area", "area", "",
     [](const PeakResult& p) { return Value(p.area); }, nullptr, std::nullopt, FieldScope::Always},
    {PeakField::Fwhm, "fwhm_K", nullptr, "FWHM", "FWHM (K)", "K",
     [](const PeakResult& p) { return p.fwhm; }, nullptr, std::nullopt, FieldScope::Always},
    {PeakField::SymmetryFactor, "mu_g", nullptr, "mu_g", "mu_g", "",
     [](const PeakResult& p) { return p.symmetryFactor; }, nullptr, std::nullopt, FieldScope::Always},
    {PeakField::InitialRiseE, "initial_rise_e_eV", "e_initial_rise_sigma_eV", "E initial rise",
     "E initial rise", "eV", [](const PeakResult& p) { return p.modelFree.initialRiseE; },
     [](const PeakResult& p) { return p.modelFree.initialRiseESigma; }, std::nullopt,
     FieldScope::Always, InitialRiseAssumes},
    {PeakField::PeakShapeE, "peak_shape_e_eV", nullptr, "E peak shape", "E peak shape", "eV",
     [](const PeakResult& p) { return p.modelFree.peakShapeE; }, nullptr, std::nullopt,
     FieldScope::Always, FirstOrderOnly},
    {PeakField::BucciFieschiE, "bucci_fieschi_e_eV", nullptr, "E Bucci-Fieschi", "E Bucci-Fieschi",
     "eV", [](const PeakResult& p) { return p.modelFree.bucciFieschiE; }, nullptr, std::nullopt,
     FieldScope::Always, FirstOrderOnly},
    {PeakField::BucciFieschiTau0, "bucci_fieschi_tau0_s", nullptr, "tau0", "tau0 (s)", "s",
     [](const PeakResult& p) { return p.modelFree.bucciFieschiTau0; }, nullptr, std::nullopt,
     FieldScope::Always, FirstOrderOnly},
};
// clang-format on

} // namespace

// The span views a table of static storage, so it and references to its rows stay valid while the
// program runs. Rows without an error, such as the area or FWHM, have a null sigma reader: test it
// before calling.
std::span<const PeakFieldInfo> PeakFields() {
    return Fields;
}

// There is no range check and no comparison with the row's own field: a row inserted out of place
// would make this return another quantity's names and readers without any error.
const PeakFieldInfo& InfoOf(PeakField field) {
    // The rows stand in the order of the enumeration.
    return Fields[static_cast<std::size_t>(field)];
}

// Answers for the result as a whole, so one peak is enough to bring in a kinetics' parameter. With
// a first-order peak beside a general-order one the row of b applies, and the first-order peak's
// reader gives none.
bool Applies(const PeakFieldInfo& info, const FitResult& result) {
    switch (info.scope) {
    case FieldScope::Always:
        return true;
    case FieldScope::KineticParameter:
        return std::any_of(result.peaks.begin(), result.peaks.end(), [&](const PeakResult& p) {
            // Dereferenced unchecked: a row of scope KineticParameter must name its held quantity,
            // as the four in the table do.
            return HasParameter(p.kinetics, *info.held);
        });
    case FieldScope::Currents:
        // Trap density and charge follow from a current, so a curve measured in counts has
        // neither.
        return result.unit != CurrentUnit::Counts;
    }
    // Reached only by a scope without a case above; such a row is shown rather than dropped.
    return true;
}

const char* HeldName(PeakQuantity quantity) {
    const auto row =
        std::find_if(std::begin(Fields), std::end(Fields),
                     [quantity](const PeakFieldInfo& f) { return f.held == quantity; });
    return row == std::end(Fields) ? "" : row->name;
}

// The inverse of HeldName for the quantities that have a row. The match is exact, including case,
// and an unknown name gives none.
std::optional<PeakQuantity> HeldNamed(std::string_view name) {
    for (const PeakFieldInfo& f : Fields) {
        // The test of held comes first so that the name of a reported but not holdable quantity,
        // such as nu or the area, is treated like an unknown one.
        if (f.held && name == f.name) {
            return f.held;
        }
    }
    return std::nullopt;
}

} // namespace vorn::analysis
