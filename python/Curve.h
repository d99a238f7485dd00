#pragma once

#include "analysis/MeasuredCurve.h"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace vorn::python {

// vorn.Curve: a measured curve as the library reads it, and the name it is reported under (its
// file, and the record of an instrument's sequence file, as vorn-cli fit names it).
struct Curve {
    analysis::MeasuredCurve curve;
    std::string name;
};

// A curve of two arrays (anything NumPy makes an array of doubles of), named `name`: points
// numbered from 1 in the messages about them. Raises ValueError for arrays that are not
// one-dimensional or differ in length.
Curve ArrayCurve(const pybind11::handle& temperatures, const pybind11::handle& values,
                 const std::string& name);

// Doubles of a one-dimensional array; `what` names it in the message of ValueError.
std::vector<double> ArrayValues(const pybind11::handle& array, const char* what);

// The Curve class and read_curve.
void AddCurve(pybind11::module_& module);

} // namespace vorn::python
