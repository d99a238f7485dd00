/*
 * Gives Python a curve object made in one of two ways: from two arrays, or from a file through the
 * analysis library. Both ways fill the same pair of a measured curve and the name it is reported
 * under, and the properties registered at the end read and set that pair directly. The point
 * columns are handed out as NumPy views of the curve's own memory, so the views hold the Python
 * object, while arrays coming in are copied. AddCurve must have registered the class before
 * reading a file can turn its results into Python objects.
 */
#include "python/Curve.h"

#include "analysis/FitResult.h"
#include "analysis/GivenSettings.h"
#include "analysis/ReadInstrumentFile.h"
#include "analysis/ReadingWarnings.h"
#include "analysis/SettingNames.h"
#include "python/Messages.h"
#include "python/PythonErrors.h"
#include "python/Record.h"
#include "python/SettingsFromPython.h"
#include "text/FillMessage.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace py = pybind11;

namespace vorn::python {

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A NumPy view of the curve's points that keeps the Python curve alive; read-only, since the
// curve is what the library reads and what its name and warnings describe.
py::array View(const std::vector<double>& values, const py::handle& owner) {
    // Naming an owner makes pybind11 wrap the existing buffer and hold a reference to the owner
    // instead of copying. The vector must therefore not be resized while a view exists, as the
    // view keeps the old address.
    py::array view(py::dtype::of<double>(), {values.size()}, {sizeof(double)}, values.data(),
                   owner);
    // An array over an owner that is not itself an array starts out writable, so the flag has to
    // be cleared here.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

Curve MakeCurve(const py::object& temperatures, const py::object& values, const py::object& unit,
                std::optional<double> beta, std::optional<double> area, const std::string& name) {
    Curve c = ArrayCurve(temperatures, values, name);
    if (!unit.is_none()) {
        // A scratch settings object lets the unit pass through the same parser as the other Python
        // settings; only its unit is taken over. With None the curve's unit stays as ArrayCurve
        // left it.
        analysis::GivenSettings given;
        ReadSettingValue("unit", unit, given);
        c.curve.unit = given.fit.unit;
    }
    c.curve.heatingRate = beta;
    c.curve.area = area;
    return c;
}

py::object ReadCurve(const py::object& path, const py::object& columns, bool celsius,
                     const std::string& decimalSeparator) {
    // The path's bytes, as the file system has them, like the command line's argument.
    const std::string file = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    analysis::GivenSettings given;
    if (!columns.is_none()) {
        ReadSettingValue("columns", columns, given);
    }
    given.read.celsius = celsius;
    // This test also guards front() below: an empty text equals neither separator and raises
    // ValueError here, as does a longer one such as ",,".
    if (decimalSeparator != "." && decimalSeparator != ",") {
        throw py::value_error(messages::DecimalSeparatorTakes);
    }
    given.read.decimalSeparator = decimalSeparator.front();
    std::vector<analysis::MeasuredCurve> read;
    {
        // Other Python threads may run while the file is read, so nothing in this block may touch
        // a Python object; it uses only C++ values. The lock is taken again at the end of the
        // block, also when an exception leaves it, before the list is built.
        py::gil_scoped_release release;
        read = analysis::ReadCurvesFile(file, given.read);
    }
    // A sequence file's records have a number each; a text file is one curve without one.
    const bool sequence = !read.empty() && !read.front().record.empty();
    py::list curves;
    for (analysis::MeasuredCurve& curve : read) {
        Curve c;
        // The name must be put together before the next line moves the record away. Path "a.binx"
        // with record "#3" gives "a.binx#3"; an empty record leaves the path alone.
        c.name = file + curve.record;
        c.curve = std::move(curve);
        curves.append(py::cast(std::move(c)));
    }
    // A sequence file gives a list even when it holds a single curve, so the type returned depends
    // on the kind of file and not on the count.
    return sequence ? py::object(curves) : curves[0];
}

// Worked out afresh at each access from the curve as it then stands, so the returned list is the
// caller's own to change.
py::list Warnings(const Curve& c) {
    py::list warnings;
    for (const analysis::FitWarning& w : analysis::ReadingWarnings(c.curve)) {
        py::dict item;
        // None stands for a warning that carries no peak number.
        item["peak"] = w.peak ? py::object(py::int_(*w.peak)) : py::object(py::none());
        item["code"] = analysis::WarningCodeName(w.code);
        item["message"] = Text(w.message);
        warnings.append(Record(item));
    }
    return warnings;
}

std::string Representation(const Curve& c) {
    const auto& t = c.curve.temperatures;
    std::string text = "<vorn.Curve " + py::repr(Text(c.name)).cast<std::string>() + ": " +
                       std::to_string(t.size()) + " points";
    // front() and back() need at least one point; an empty curve ends after "0 points". Python's
    // repr writes the limits, as in "300.0-500.0 K".
    if (!t.empty()) {
        text += ", " + py::repr(py::float_(t.front())).cast<std::string>() + "-" +
                py::repr(py::float_(t.back())).cast<std::string>() + " K";
    }
    return text + ">";
}

} // namespace

std::vector<double> ArrayValues(const py::handle& array, const char* what) {
    // ensure converts whatever NumPy can turn into doubles, integers included, and on failure
    // clears Python's error and returns an empty handle, so the TypeError below is the one raised.
    const Array doubles = Array::ensure(array);
    if (!doubles) {
        throw py::type_error(text::FillAll(messages::NotAnArray, {what}));
    }
    if (doubles.ndim() != 1) {
        throw py::value_error(text::FillAll(messages::NotOneDimensional, {what}));
    }
    // The c_style flag guarantees contiguous elements, which this pointer range relies on. The
    // copy keeps later changes to the caller's array out of the curve.
    return std::vector<double>(doubles.data(), doubles.data() + doubles.size());
}

Curve ArrayCurve(const py::handle& temperatures, const py::handle& values,
                 const std::string& name) {
    Curve c;
    c.curve.temperatures = ArrayValues(temperatures, "temperatures");
    c.curve.values = ArrayValues(values, "values");
    if (c.curve.temperatures.size() != c.curve.values.size()) {
        throw py::value_error(
            text::FillAll(messages::LengthsDiffer, {std::to_string(c.curve.temperatures.size()),
                                                    std::to_string(c.curve.values.size())}));
    }
    // Each point needs a line number beside it; three points get 1, 2 and 3.
    for (std::size_t i = 0; i < c.curve.temperatures.size(); ++i) {
        c.curve.lines.push_back(static_cast<std::int64_t>(i) + 1);
    }
    // The name is stored twice, and setting the name property later changes only the second copy,
    // not the source.
    c.curve.source = name;
    c.name = name;
    return c;
}

void AddCurve(py::module_& module) {
    py::class_<Curve>(module, "Curve",
                      "A measured curve: temperatures in K in rising order and the values in the "
                      "file's unit, with what the file says of them.")
        .def(py::init(&MakeCurve), py::arg("temperatures"), py::arg("values"), py::kw_only(),
             py::arg("unit") = py::none(), py::arg("beta") = py::none(),
             py::arg("area") = py::none(), py::arg("name") = "",
             "A curve of arrays: temperatures in K, rising, and values in `unit` (nA, pA, uA, A "
             "or counts; the fit's default nA when not given). beta (K/min) and area (mm2) "
             "stand for a saved file's header: a fit's own beta= and area= come first.")
        .def_property_readonly(
            "temperatures",
            [](const py::object& self) {
                // The getter takes the Python object, not a Curve, so that the view can keep it
                // alive; the cast to a reference reaches the curve inside it without a copy.
                return View(self.cast<Curve&>().curve.temperatures, self);
            },
            "K, in rising order (read-only)")
        .def_property_readonly(
            "values",
            [](const py::object& self) { return View(self.cast<Curve&>().curve.values, self); },
            "in the curve's unit (read-only)")
        .def_property_readonly(
            "unit",
            [](const Curve& c) -> py::object {
                return c.curve.unit ? py::object(py::str(analysis::NameOf(*c.curve.unit)))
                                    : py::object(py::none());
            },
            "what the file says of its values (nA, counts, ...), None when it says nothing")
        .def_property(
            "beta", [](const Curve& c) { return c.curve.heatingRate; },
            [](Curve& c, std::optional<double> beta) {
                c.curve.heatingRate = beta;
                // A rate and the text of an unreadable one exclude each other, so setting beta
                // drops the text, even when it is set to None.
                c.curve.unreadableHeatingRate.reset();
            },
            "heating rate, K/min: the saved file's or the record's, or as set")
        .def_property(
            "area", [](const Curve& c) { return c.curve.area; },
            [](Curve& c, std::optional<double> area) {
                c.curve.area = area;
                // As with beta, the unreadable text gives way to whatever was set.
                c.curve.unreadableArea.reset();
            },
            "electrode area, mm2: the saved file's, or as set")
        .def_property(
            "name", [](const Curve& c) { return Text(c.name); },
            [](Curve& c, const std::string& name) { c.name = name; },
            "what the reports call the curve: its file, and the record of a sequence file")
        .def_property_readonly(
            "record", [](const Curve& c) { return Text(c.curve.record); },
            "the record's number in a sequence file (\"#3\"), else empty")
        .def_property_readonly(
            "description", [](const Curve& c) { return Text(c.curve.description); },
            "what a sequence file's record says of its measurement")
        .def_property_readonly("warnings", &Warnings,
                               "what reading did to the curve, as a fit's warnings say it")
        .def_property_readonly(
            "reordered_points", [](const Curve& c) { return c.curve.reorderedPoints; },
            "points put into temperature order because the file's temperature stepped back")
        .def_property_readonly(
            "reversed", [](const Curve& c) { return c.curve.reversed; },
            "whether the file's temperatures fell throughout and were read from the end")
        .def_property_readonly(
            "points_after_heating", [](const Curve& c) { return c.curve.pointsAfterHeating; },
            "counts of an XSYG record after its heating, left out")
        .def("__len__", [](const Curve& c) { return c.curve.temperatures.size(); })
        .def("__repr__", &Representation);

    // Everything after the path must be passed by name, and the defaults stand only here, since
    // ReadCurve itself has none.
    module.def("read_curve", &ReadCurve, py::arg("path"), py::kw_only(),
               py::arg("columns") = py::none(), py::arg("celsius") = false,
               py::arg("decimal_separator") = ".",
               "Reads a measured curve as vorn-cli fit does: a text file (columns I,J counted "
               "from 1, celsius for temperatures in degrees Celsius, decimal_separator ',' for "
               "a decimal comma between blanks or commas) gives a Curve, an instrument's "
               "sequence file (.bin, .binx, .xsyg, .xlum) a list of its TL records' curves.");
}

} // namespace vorn::python
