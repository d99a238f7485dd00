#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace vorn::python {

// vorn.Error, what the library refuses or fails with (its message the one vorn-cli fit writes);
// vorn.SettingsError, also a ValueError, for settings the curve cannot be fitted with and values
// a setting does not take (a usage error of vorn-cli fit); vorn.Cancelled, a fit ended by its
// stop callable. Adds them to the module and translates the library's exceptions into them.
void AddErrors(pybind11::module_& module);

// Raises vorn.SettingsError with `message`.
[[noreturn]] void RaiseSettingsError(const std::string& message);

// The library's texts are UTF-8, but a file's name is whatever bytes it has: those that are no
// UTF-8 come through as Python's file names do (os.fsdecode), so that nothing is lost.
pybind11::str Text(const std::string& bytes);

} // namespace vorn::python
