/*
 * Turns setting values into text and back, with one static table per enum as the only source for
 * both directions. The three templates call Table(Setting{}), where the argument's type picks the
 * overload and its value is ignored. The overloads must stand above the templates, because
 * argument-dependent lookup does not search the unnamed namespace. The templates are defined here,
 * so other source files can link only to the instantiations at the end: a new setting needs both a
 * table and an instantiation.
 */
#include "analysis/SettingNames.h"

#include <span>

namespace vorn::analysis {

namespace {

template <typename Setting> struct Named {
    Setting value;
    const char* name;
};

std::span<const Named<Background>> Table(Background) {
    // Static because the returned span only points at the rows; an automatic array would be gone
    // when the caller reads it.
    static const Named<Background> table[] = {
        {Background::None, "none"},
        {Background::Constant, "constant"},
        {Background::Linear, "linear"},
        {Background::Exponential, "exponential"},
    };
    return table;
}

std::span<const Named<CurrentUnit>> Table(CurrentUnit) {
    // Row order is visible to users, since NameChoices lists the names in this order.
    static const Named<CurrentUnit> table[] = {
        {CurrentUnit::Nanoampere, "nA"},  {CurrentUnit::Picoampere, "pA"},
        {CurrentUnit::Microampere, "uA"}, {CurrentUnit::Ampere, "A"},
        {CurrentUnit::Counts, "counts"},
    };
    return table;
}

std::span<const Named<Kinetics>> Table(Kinetics) {
    static const Named<Kinetics> table[] = {
        {Kinetics::FirstOrder, "first"},          {Kinetics::GeneralOrder, "general"},
        {Kinetics::MixedOrder, "mixed"},          {Kinetics::OneTrapOneCentre, "otor"},
        {Kinetics::GaussianEnergies, "gaussian"}, {Kinetics::ExponentialEnergies, "exponential"},
    };
    return table;
}

std::span<const Named<Likelihood>> Table(Likelihood) {
    static const Named<Likelihood> table[] = {
        {Likelihood::LeastSquares, "none"},
        {Likelihood::Poisson, "poisson"},
    };
    return table;
}

std::span<const Named<ObjectiveReason>> Table(ObjectiveReason) {
    static const Named<ObjectiveReason> table[] = {
        {ObjectiveReason::Asked, "asked"},
        {ObjectiveReason::Currents, "currents"},
        {ObjectiveReason::NotCounts, "not_counts"},
        {ObjectiveReason::ReachesNoise, "reaches_noise"},
        {ObjectiveReason::AboveNoise, "above_noise"},
        {ObjectiveReason::NoiseNotCounting, "noise_not_counting"},
        {ObjectiveReason::NoiseUnmeasured, "noise_unmeasured"},
    };
    return table;
}

std::span<const Named<ValueSign>> Table(ValueSign) {
    static const Named<ValueSign> table[] = {
        {ValueSign::Automatic, "auto"},
        {ValueSign::Keep, "keep"},
        {ValueSign::Flip, "flip"},
    };
    return table;
}

} // namespace

// A value without a row gives an empty string, not an error, so a new enumerator needs its row
// too.
template <typename Setting> const char* NameOf(Setting value) {
    for (const auto& row : Table(Setting{})) {
        if (row.value == value) {
            return row.name;
        }
    }
    return "";
}

template <typename Setting> std::optional<Setting> ValueNamed(std::string_view name) {
    for (const auto& row : Table(Setting{})) {
        // Compares contents, not pointers, and case counts: "na" does not find "nA".
        if (name == row.name) {
            return row.value;
        }
    }
    return std::nullopt;
}

template <typename Setting> std::string NameChoices() {
    const auto table = Table(Setting{});
    std::string text;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            // The separator goes before each name but the first: with three rows, i = 1 adds ", "
            // and i = 2 adds " or ", giving "auto, keep or flip".
            text += i + 1 == table.size() ? " or " : ", ";
        }
        text += table[i].name;
    }
    return text;
}

#define VORN_SETTING_NAMES(Setting)                                                                \
    template const char* NameOf<Setting>(Setting);                                                 \
    template std::optional<Setting> ValueNamed<Setting>(std::string_view);                         \
    template std::string NameChoices<Setting>();

VORN_SETTING_NAMES(Background)
VORN_SETTING_NAMES(CurrentUnit)
VORN_SETTING_NAMES(Kinetics)
VORN_SETTING_NAMES(Likelihood)
VORN_SETTING_NAMES(ValueSign)
VORN_SETTING_NAMES(ObjectiveReason)

#undef VORN_SETTING_NAMES

} // namespace vorn::analysis
