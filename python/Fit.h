#pragma once

#include <pybind11/pybind11.h>

namespace vorn::python {

// fit, fit_series and components.
void AddFit(pybind11::module_& module);

} // namespace vorn::python
