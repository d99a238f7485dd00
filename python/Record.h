#pragma once

#include <pybind11/pybind11.h>

namespace vorn::python {

// An object of a report (a dict that json.loads made of the JSON report) whose keys are its
// attributes: result.peaks[0].e_eV, result.background.kind. What an attribute gives is the
// report's value, objects again as records and lists of them as lists of records; to_dict()
// gives the dict itself, a copy. A record knows no key of its own, so that the attributes are
// the report's keys and cannot drift from them.
class Record {
public:
    explicit Record(pybind11::dict items) : items_(std::move(items)) {}

    // The value of `key` as an attribute gives it; AttributeError when there is none.
    pybind11::object Attribute(const std::string& key) const;
    pybind11::object Item(const std::string& key) const;
    pybind11::list Keys() const;
    pybind11::dict ToDict() const;
    std::string Representation() const;

    // Objects as records, lists of them as lists of records, every other value as it is.
    static pybind11::object Wrap(const pybind11::object& value);

private:
    pybind11::dict items_;
};

void AddRecord(pybind11::module_& module);

} // namespace vorn::python
