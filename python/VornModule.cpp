/*
 * Assembles the Python module when it is imported: sets its documentation and version, quiets the
 * solver's log, then registers the classes and functions.
 */
#include "analysis/SolverLog.h"
#include "python/Curve.h"
#include "python/Fit.h"
#include "python/PythonErrors.h"
#include "python/Record.h"
#include "python/Result.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(vorn, module) {
    module.doc() =
        "Vorn's analysis of measured glow curves (TL, TSDC): read_curve reads a curve or an "
        "instrument's sequence file, fit deconvolves a curve into peaks, fit_series fits several "
        "curves (each on its own, by the heating-rate method or all at once), components draws "
        "a fit for plotting. The same library as vorn-cli fit: the same settings, results, "
        "reports and messages.";
    module.attr("__version__") = VORN_VERSION;
    vorn::analysis::QuietSolverLog();
    // First of the registrations, so the exception classes exist before any function can raise
    // them; the functions come last, after the classes they take and return.
    vorn::python::AddErrors(module);
    vorn::python::AddRecord(module);
    vorn::python::AddCurve(module);
    vorn::python::AddResults(module);
    vorn::python::AddFit(module);
}
