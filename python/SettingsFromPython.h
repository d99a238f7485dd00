#pragma once

#include "analysis/GivenSettings.h"

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace vorn::python {

// The settings of a fit from the keyword arguments of fit() and fit_series(), by the names of
// vorn-cli fit's options ('_' for '-': max_peaks for --max-peaks). Each value is turned into the
// text it stands for on the command line (SettingText) and read by analysis::ReadSetting, so
// that it means the same and is refused with the same message.
struct FitKeywords {
    analysis::GivenSettings given;
    // Asked while the fit runs whether to stop it; None for no such question.
    pybind11::object stop = pybind11::none();
};

// The text of a value as typed after its option: a text as it is; a number as Python writes it
// (the shortest text that reads back to it); None as nothing, as an end of a range left open; a
// mapping of (peak, parameter) to a value as the items K:P=V of --fix; any other sequence (a
// list, a tuple, an array) as its items' texts separated by commas; anything else as str() has
// it, for the setting to refuse.
std::string SettingText(const pybind11::handle& value);

// Reads `value` into the setting `name` (analysis::IsSettingName); raises vorn.SettingsError with
// the command line's message when the setting does not take it.
void ReadSettingValue(std::string_view name, const pybind11::handle& value,
                      analysis::GivenSettings& given);

// Reads the keyword arguments of `function`: the settings of vorn-cli fit but the reading's
// (columns, celsius) and, unless `series`, the method; robust, True or False; stop, a callable.
// A value of None is a setting not given. Raises TypeError for a keyword the function does not
// take.
FitKeywords ReadFitKeywords(const pybind11::kwargs& keywords, const char* function, bool series);

} // namespace vorn::python
