/*
 * Keeps one constant table that gives each peak quantity its column keys, labels, unit, accessors
 * into a PeakResult and, where there is one, the fit parameter it stands for. The functions after
 * it are lookups over that table, by position, by parameter or by short name, plus a test of
 * whether a row applies to a given fit. The accessors are captureless lambdas turned into function
 * pointers, so their return type must be exactly std::optional<double>; that is why plain double
 * members are wrapped in Value.
 */
#include "analysis/PeakFields.h"

#include <algorithm>

namespace vorn::analysis {

namespace {

using Value = std::optional<double>;

// clang-format off
const PeakFieldInfo Fields[] = {
    {PeakField::Tm, "tm_K", "tm_sigma_K", "Tm", "Tm (K)", "K",
     [](const PeakResult& p) { return Value(p.tm); },
     [](const PeakResult& p) { return p.tmSigma; }, PeakQuantity::Tm, FieldScope::Always},
    {PeakField::Im, "im", "im_sigma", "Im", "Im", "",
     [](const PeakResult& p) { return Value(p.im); },
     [](const PeakResult& p) { return p.imSigma; }, PeakQuantity::Im, FieldScope::Always},
    {PeakField::E, "e_eV", "e_sigma_eV", "E", "E (eV)", "eV",
     [](const PeakResult& p) { return Value(p.e); },
     [](const PeakResult& p) { return p.eSigma; }, PeakQuantity::E, FieldScope::Always},
    {PeakField::Nu, "nu_Hz", "nu_sigma_Hz", "nu", "nu (Hz)", "Hz",
     [](const PeakResult& p) { return Value(p.nu); },
     [](const PeakResult& p) { return p.nuSigma; }, std::nullopt, FieldScope::Always},
    {PeakField::Order, "b", "b_sigma", "b", "b", "",
     [](const PeakResult& p) { return Value(p.order); },
     [](const PeakResult& p) { return p.orderSigma; }, PeakQuantity::Order, FieldScope::GeneralOrder},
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
    {PeakField::InitialRiseE, "initial_rise_e_eV", nullptr, "E initial rise", "E initial rise", "eV",
     [](const PeakResult& p) { return p.modelFree.initialRiseE; }, nullptr, std::nullopt,
     FieldScope::Always},
    {PeakField::PeakShapeE, "peak_shape_e_eV", nullptr, "E peak shape", "E peak shape", "eV",
     [](const PeakResult& p) { return p.modelFree.peakShapeE; }, nullptr, std::nullopt,
     FieldScope::Always},
    {PeakField::BucciFieschiE, "bucci_fieschi_e_eV", nullptr, "E Bucci-Fieschi", "E Bucci-Fieschi",
     "eV", [](const PeakResult& p) { return p.modelFree.bucciFieschiE; }, nullptr, std::nullopt,
     FieldScope::Always},
    {PeakField::BucciFieschiTau0, "bucci_fieschi_tau0_s", nullptr, "tau0", "tau0 (s)", "s",
     [](const PeakResult& p) { return p.modelFree.bucciFieschiTau0; }, nullptr, std::nullopt,
     FieldScope::Always},
};
// clang-format on

} // namespace

// The span refers to the static table, so it stays valid after the call and no rows are copied.
std::span<const PeakFieldInfo> PeakFields() {
    return Fields;
}

// There is no range check, so the argument must be one of the enumerators. PeakField::Order has
// the value 4 and gives the fifth row, "b"; a row inserted out of place would hand back another
// quantity's labels and accessors without any error.
const PeakFieldInfo& InfoOf(PeakField field) {
    // The rows stand in the order of the enumeration.
    return Fields[static_cast<std::size_t>(field)];
}

// The row's scope alone decides which of the other two arguments matters: Nt applies to a
// first-order fit in a current unit but not to the same fit in counts, while b depends on the
// kinetics and ignores the unit.
bool Applies(const PeakFieldInfo& info, Kinetics kinetics, CurrentUnit unit) {
    switch (info.scope) {
    case FieldScope::Always:
        return true;
    case FieldScope::GeneralOrder:
        return kinetics == Kinetics::GeneralOrder;
    case FieldScope::Currents:
        return unit != CurrentUnit::Counts;
    }
    // Reached only by a value outside the enumeration. With no default case, the compiler can
    // still warn when a new scope gets no branch.
    return true;
}

const char* HeldName(PeakQuantity quantity) {
    // An empty optional never equals a value, so rows without a held parameter are passed over.
    const auto row =
        std::find_if(std::begin(Fields), std::end(Fields),
                     [quantity](const PeakFieldInfo& f) { return f.held == quantity; });
    // A parameter without a row gives an empty string rather than null, so the result can be
    // joined to a message directly.
    return row == std::end(Fields) ? "" : row->name;
}

std::optional<PeakQuantity> HeldNamed(std::string_view name) {
    for (const PeakFieldInfo& f : Fields) {
        // The match is exact, including case. Testing held first makes "nu" or "Q", which are
        // names in the table but not parameters to hold, end like an unknown name.
        if (f.held && name == f.name) {
            return f.held;
        }
    }
    return std::nullopt;
}

} // namespace vorn::analysis
