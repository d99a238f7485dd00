/*
 * Translates both ways between a row of one of the page's boxes and the value it stands for.
 * Constant tables list the values in row order, and two helpers read them, one by place and one by
 * search, so reordering a table changes the mapping in both directions. Peak counts need no table,
 * as the row number is the count.
 */
#include "ui/analysis/ChoiceBoxes.h"

#include "ui/analysis/PageTexts.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace vorn {

namespace {

using analysis::Background;
using analysis::Kinetics;

constexpr std::optional<Background> Backgrounds[] = {std::nullopt, Background::None,
                                                     Background::Constant, Background::Linear,
                                                     Background::Exponential};
// Places 0 to 5 give one kinetics, 6 is Automatic and 7 Standard. The last two keep the default
// FirstOrder, which IndexOfKinetics relies on to find them.
constexpr KineticsSetting KineticsChoices[] = {
    {KineticsSetting::Mode::Given, Kinetics::FirstOrder},
    {KineticsSetting::Mode::Given, Kinetics::GeneralOrder},
    {KineticsSetting::Mode::Given, Kinetics::MixedOrder},
    {KineticsSetting::Mode::Given, Kinetics::OneTrapOneCentre},
    {KineticsSetting::Mode::Given, Kinetics::GaussianEnergies},
    {KineticsSetting::Mode::Given, Kinetics::ExponentialEnergies},
    {KineticsSetting::Mode::Automatic},
    {KineticsSetting::Mode::Standard},
};
constexpr analysis::ValueSign Signs[] = {analysis::ValueSign::Automatic, analysis::ValueSign::Keep,
                                         analysis::ValueSign::Flip};
constexpr analysis::SeriesMethod Methods[] = {
    analysis::SeriesMethod::EachCurve, analysis::SeriesMethod::HeatingRate,
    analysis::SeriesMethod::Global,    analysis::SeriesMethod::Windowing,
    analysis::SeriesMethod::Bucci,     analysis::SeriesMethod::Distribution};

// Clamps the index, so -1, a combo box without a selection, reads the first entry. Callers name
// Value explicitly because it cannot be deduced from an array passed as a span.
template <typename Value> const Value& At(std::span<const Value> values, int index) {
    return values[static_cast<std::size_t>(
        std::clamp(index, 0, static_cast<int>(values.size()) - 1))];
}

// A value the table lacks gives 0, the same answer as for its first entry.
template <typename Value> int IndexOf(std::span<const Value> values, const Value& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? 0 : static_cast<int>(found - values.begin());
}

} // namespace

// Row 0 and negative indices give the automatic count; row 3 gives three peaks.
std::optional<int> PeakCountAt(int index) {
    return index > 0 ? std::optional(index) : std::nullopt;
}

int IndexOfPeakCount(std::optional<int> count) {
    return count.value_or(0);
}

std::optional<Background> BackgroundAt(int index) {
    return At<std::optional<Background>>(Backgrounds, index);
}

int IndexOfBackground(std::optional<Background> background) {
    return IndexOf<std::optional<Background>>(Backgrounds, background);
}

KineticsSetting KineticsAt(int index) {
    return At<KineticsSetting>(KineticsChoices, index);
}

// Equality compares mode and kinetics together: an Automatic setting still carrying GeneralOrder
// would match no entry and fall to 0, but with FirstOrder put in it is found at 6.
int IndexOfKinetics(const KineticsSetting& kinetics) {
    // The kinetics of another mode is no part of the choice.
    const KineticsSetting listed = kinetics.mode == KineticsSetting::Mode::Given
                                       ? kinetics
                                       : KineticsSetting{kinetics.mode, Kinetics::FirstOrder};
    return IndexOf<KineticsSetting>(KineticsChoices, listed);
}

analysis::ValueSign SignAt(int index) {
    return At<analysis::ValueSign>(Signs, index);
}

int IndexOfSign(analysis::ValueSign sign) {
    return IndexOf<analysis::ValueSign>(Signs, sign);
}

analysis::CurrentUnit UnitAt(int index) {
    return At<analysis::CurrentUnit>(Units, index);
}

int IndexOfUnit(analysis::CurrentUnit unit) {
    return IndexOf<analysis::CurrentUnit>(Units, unit);
}

analysis::SeriesMethod MethodAt(int index) {
    return At<analysis::SeriesMethod>(Methods, index);
}

int IndexOfMethod(analysis::SeriesMethod method) {
    return IndexOf<analysis::SeriesMethod>(Methods, method);
}

} // namespace vorn
