#pragma once

#include "analysis/FitResult.h"

#include <pybind11/pybind11.h>

#include <string>

namespace vorn::python {

// vorn.Result: a fit and its JSON report, whose keys are the result's attributes (the peaks,
// the statistics, the warnings, ...) and whose dict to_dict() gives, so that a script reads the
// same keys and values as `vorn-cli fit --format json` writes.
struct Result {
    analysis::FitResult fit;
    std::string name;
    std::string json;
    pybind11::dict report;
};

// vorn.SeriesResult: a series' fit and its JSON report (the shared levels, the series'
// warnings); its curves are each curve's Result.
struct SeriesResult {
    std::string json;
    pybind11::dict report;
    pybind11::list curves;
};

// With the GIL: the result with its report read.
Result MakeResult(analysis::FitResult fit, std::string name, std::string json);
SeriesResult MakeSeriesResult(std::string json, pybind11::list curves);

void AddResults(pybind11::module_& module);

} // namespace vorn::python
