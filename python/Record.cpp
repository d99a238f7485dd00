/*
 * Gives a parsed JSON report attribute and item access in Python. Each lookup wraps its value on
 * the way out: a nested dict becomes a Record around that same dict, and a list is rebuilt with
 * its items wrapped in turn. Only to_dict copies the data in full.
 */
#include "python/Record.h"

namespace py = pybind11;

namespace vorn::python {

py::object Record::Wrap(const py::object& value) {
    if (py::isinstance<py::dict>(value)) {
        return py::cast(Record(value.cast<py::dict>()));
    }
    if (py::isinstance<py::list>(value)) {
        py::list wrapped;
        for (const py::handle item : value) {
            wrapped.append(Wrap(py::reinterpret_borrow<py::object>(item)));
        }
        return wrapped;
    }
    return value;
}

// Python calls __getattr__ only after ordinary lookup has failed, so a method such as to_dict wins
// over a report key of that name, which Item still reaches. AttributeError is what hasattr and
// getattr's default rely on.
py::object Record::Attribute(const std::string& key) const {
    if (!items_.contains(key)) {
        throw py::attribute_error("the report has no " + key);
    }
    return Wrap(items_[key.c_str()]);
}

py::object Record::Item(const std::string& key) const {
    if (!items_.contains(key)) {
        throw py::key_error(key);
    }
    return Wrap(items_[key.c_str()]);
}

py::list Record::Keys() const {
    return py::list(items_);
}

py::dict Record::ToDict() const {
    // A shallow copy would share the nested dicts and lists, and a script's changes to them would
    // show in this record.
    return py::module_::import("copy").attr("deepcopy")(items_);
}

std::string Record::Representation() const {
    return "vorn.Record(" + py::repr(items_).cast<std::string>() + ")";
}

void AddRecord(py::module_& module) {
    py::class_<Record>(module, "Record",
                       "An object of a report: its keys are its attributes (dir() lists them).")
        .def("__getattr__", &Record::Attribute)
        .def("__getitem__", &Record::Item)
        .def("__dir__",
             [](const Record& record) {
                 // Keys builds a new list, so the appended method names do not get into the
                 // report.
                 py::list names = record.Keys();
                 names.append("keys");
                 names.append("to_dict");
                 return names;
             })
        .def("keys", &Record::Keys)
        .def("to_dict", &Record::ToDict, "The object as the JSON report has it, a copy.")
        .def("__repr__", &Record::Representation);
}

} // namespace vorn::python
