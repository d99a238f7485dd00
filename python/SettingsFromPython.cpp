/*
 * Translates Python keyword arguments into the library's settings by way of command-line text.
 * ReadFitKeywords handles `stop` and `robust` itself and sends other accepted keywords through
 * SettingText to the library's own reader, whose message becomes a SettingsError. Wrong keywords
 * raise TypeError instead.
 */
#include "python/SettingsFromPython.h"

#include "python/Messages.h"
#include "python/PythonErrors.h"
#include "text/FillMessage.h"

#include <algorithm>
#include <string>

namespace py = pybind11;

namespace vorn::python {

namespace {

// The abstract class covers Python's int, float and bool, and NumPy registers its numeric scalars
// with it too.
bool IsNumber(const py::handle& value) {
    return py::isinstance(value, py::module_::import("numbers").attr("Number"));
}

// Items of a sequence joined by commas, as a list is typed after an option.
std::string Joined(const py::handle& items) {
    std::string joined;
    // A flag rather than a test for empty text, because None gives an empty item whose comma must
    // stay: (None, 500) becomes ",500" and (300, None) becomes "300,".
    bool first = true;
    for (const py::handle item : items) {
        if (!first) {
            joined += ',';
        }
        joined += SettingText(item);
        first = false;
    }
    return joined;
}

// A held value's item, K:P=V, from a key (peak, parameter) or "K:P" and its value.
std::string HeldItem(const py::handle& key, const py::handle& value) {
    // The key (1, 'E') with the value 1.2 gives "1:E=1.2", as does the key "1:E".
    std::string name;
    if (py::isinstance<py::tuple>(key)) {
        bool first = true;
        for (const py::handle part : key) {
            if (!first) {
                name += ':';
            }
            name += SettingText(part);
            first = false;
        }
    } else {
        name = SettingText(key);
    }
    return name + "=" + SettingText(value);
}

} // namespace

// The order of the tests matters, since texts and dicts are iterable too: as a plain sequence
// 'auto' would become "a,u,t,o", and a dict would lose its values.
std::string SettingText(const py::handle& value) {
    if (value.is_none()) {
        return "";
    }
    if (py::isinstance<py::str>(value)) {
        return value.cast<std::string>();
    }
    if (py::isinstance<py::dict>(value)) {
        std::string items;
        for (const auto [key, held] : value.cast<py::dict>()) {
            // Testing for empty text is enough here, as an item always contains at least its "=".
            if (!items.empty()) {
                items += ',';
            }
            items += HeldItem(key, held);
        }
        return items;
    }
    if (!IsNumber(value) && py::isinstance<py::iterable>(value)) {
        return Joined(value);
    }
    return py::str(value).cast<std::string>();
}

void ReadSettingValue(std::string_view name, const py::handle& value,
                      analysis::GivenSettings& given) {
    // An empty answer means that the value was taken.
    const std::string error = analysis::ReadSetting(name, SettingText(value), given);
    if (!error.empty()) {
        RaiseSettingsError(error);
    }
}

FitKeywords ReadFitKeywords(const py::kwargs& keywords, const char* function, bool series) {
    FitKeywords read;
    for (const auto [key, value] : keywords) {
        const std::string keyword = key.cast<std::string>();
        if (keyword == "stop") {
            if (!value.is_none() && !PyCallable_Check(value.ptr())) {
                throw py::type_error(messages::StopTakes);
            }
            read.stop = py::reinterpret_borrow<py::object>(value);
            continue;
        }
        if (keyword == "robust") {
            // NumPy's bool is no subclass of Python's, so it is tested for by itself; a number
            // such as 1 is refused.
            if (!py::isinstance<py::bool_>(value) &&
                !py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
                throw py::type_error(text::FillAll(messages::FlagTakes, {keyword}));
            }
            read.given.fit.robust = py::cast<bool>(value);
            continue;
        }
        std::string name = keyword;
        std::replace(name.begin(), name.end(), '_', '-');
        // The keyword max_peaks is looked up as max-peaks. A keyword that already has a hyphen,
        // possible through **{'max-peaks': 3}, is refused, so each setting has one spelling.
        const bool taken = keyword.find('-') == std::string::npos &&
                           analysis::IsSettingName(name) && name != "columns" &&
                           (series || name != "method");
        if (!taken) {
            throw py::type_error(text::FillAll(messages::UnexpectedKeyword, {function, keyword}));
        }
        // Comes after the name check, so an unknown keyword raises even when its value is None.
        if (!value.is_none()) {
            ReadSettingValue(name, value, read.given);
        }
    }
    // Runs once after the last keyword, so it sees the settings together, whatever order they were
    // given in.
    analysis::CompleteSettings(read.given);
    return read;
}

} // namespace vorn::python
