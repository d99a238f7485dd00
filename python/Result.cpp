/*
 * Pairs fits with their parsed JSON reports and exposes both to Python. The Make functions parse
 * the report once, and attribute lookups read that dict; to_dict parses the kept text anew
 * instead, so what a script changes in its copy never reaches the attributes.
 */
#include "python/Result.h"

#include "python/PythonErrors.h"
#include "python/Record.h"

namespace py = pybind11;

namespace vorn::python {

namespace {

py::dict Parsed(const std::string& json) {
    return py::module_::import("json").attr("loads")(Text(json));
}

// Nested objects come out as Records, so attribute access goes on below the first level, as in
// result.peaks[0].
py::object Attribute(const py::dict& report, const std::string& key) {
    if (!report.contains(key)) {
        throw py::attribute_error("the report has no " + key);
    }
    return Record::Wrap(report[key.c_str()]);
}

// Building a list from a dict takes its keys in a new list; the class's own names are then added,
// because dir() shows just what __dir__ returns.
py::list Names(const py::dict& report, std::initializer_list<const char*> own) {
    py::list names(report);
    for (const char* name : own) {
        names.append(name);
    }
    return names;
}

// A report without the figure of merit shows None in its place instead of raising, since a repr is
// also used while looking into problems. One peak gives "1 peak", two give "2 peaks".
std::string Representation(const Result& r) {
    const py::object fom =
        r.report.contains("fom_percent") ? py::object(r.report["fom_percent"]) : py::none();
    return "<vorn.Result " + py::repr(Text(r.name)).cast<std::string>() + ": " +
           std::to_string(r.fit.peaks.size()) + " peak" + (r.fit.peaks.size() == 1 ? "" : "s") +
           ", FOM " + py::str(fom).cast<std::string>() + " %>";
}

} // namespace

Result MakeResult(analysis::FitResult fit, std::string name, std::string json) {
    // Parsed before the return, because the members are initialised in order and `json` would
    // already be moved from when `report` was reached.
    py::dict report = Parsed(json);
    return {std::move(fit), std::move(name), std::move(json), std::move(report)};
}

SeriesResult MakeSeriesResult(std::string json, py::list curves) {
    // Parsed first for the same reason as in MakeResult.
    py::dict report = Parsed(json);
    return {std::move(json), std::move(report), std::move(curves)};
}

void AddResults(py::module_& module) {
    // The `name` property is found before __getattr__ is asked, so it comes from the Result itself
    // and not from a report key.
    py::class_<Result>(module, "Result",
                       "A fit: the keys of its JSON report are its attributes (peaks, "
                       "fom_percent, background, warnings, ...; dir() lists them).")
        .def("__getattr__",
             [](const Result& r, const std::string& key) { return Attribute(r.report, key); })
        .def("__dir__",
             [](const Result& r) {
                 return Names(r.report, {"name", "to_dict"});
             })
        .def_property_readonly(
            "name", [](const Result& r) { return Text(r.name); },
            "the curve's name, as the series report calls it")
        .def(
            "to_dict", [](const Result& r) { return Parsed(r.json); },
            "The JSON report of vorn-cli fit --format json as a dict, a copy.")
        .def("__repr__", &Representation);

    // As a property, `curves` hides any report key of that name and gives Results instead. It
    // returns a copy of the list, so a script may sort or shorten it without changing the series,
    // though the Results inside are shared.
    py::class_<SeriesResult>(module, "SeriesResult",
                             "A series' fit: the keys of its JSON report are its attributes "
                             "(method, peaks, warnings), but curves, each curve's Result.")
        .def("__getattr__",
             [](const SeriesResult& r, const std::string& key) { return Attribute(r.report, key); })
        .def("__dir__", [](const SeriesResult& r) { return Names(r.report, {"to_dict"}); })
        .def_property_readonly(
            "curves", [](const SeriesResult& r) { return r.curves.attr("copy")(); },
            "each curve's fit, a Result, in the order of the curves")
        .def(
            "to_dict", [](const SeriesResult& r) { return Parsed(r.json); },
            "The JSON report of vorn-cli fit with several curves as a dict, a copy.")
        .def("__repr__", [](const SeriesResult& r) {
            return "<vorn.SeriesResult " + py::str(r.report["method"]).cast<std::string>() + ": " +
                   std::to_string(r.curves.size()) + " curves>";
        });
}

} // namespace vorn::python
