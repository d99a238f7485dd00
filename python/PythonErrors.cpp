/*
 * Creates the module's exception classes and turns the library's C++ exceptions into them.
 * AddErrors must run before anything raises through these classes, because the pointers to them
 * are null until then. Messages pass through Text on their way to Python, so bytes that are not
 * UTF-8 survive.
 */
#include "python/PythonErrors.h"

#include "analysis/AnalysisError.h"
#include "calc/Exception.h"
#include "python/Messages.h"

#include <exception>

namespace py = pybind11;

namespace vorn::python {

namespace {

// Created once with the module and kept for the life of the process, as the interpreter keeps
// an extension module.
PyObject* error = nullptr;
PyObject* settingsError = nullptr;
PyObject* cancelled = nullptr;

void SetError(PyObject* type, const std::string& message) {
    PyErr_SetObject(type, Text(message).ptr());
}

// Python requires the dotted name, such as "vorn.Cancelled". The reference that creation returns
// is kept by the caller's static pointer, while the module takes one of its own, so deleting the
// name from the module does not free the class.
PyObject* NewError(py::module_& module, const char* name, const char* doc, PyObject* bases) {
    const std::string qualified = std::string("vorn.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    module.add_object(name, py::reinterpret_borrow<py::object>(type));
    return type;
}

} // namespace

// Error comes first because the other two derive from it.
void AddErrors(py::module_& module) {
    error = NewError(module, "Error",
                     "A curve that cannot be read, settings that cannot be fitted or a fit that "
                     "failed; the message is the one vorn-cli fit writes.",
                     PyExc_Exception);
    // With two bases, a script catches a refused setting either as vorn.Error or as ValueError.
    const py::tuple settingsBases = py::make_tuple(py::handle(error), py::handle(PyExc_ValueError));
    settingsError = NewError(module, "SettingsError",
                             "Settings the curve cannot be fitted with, or a value a setting does "
                             "not take: a usage error of vorn-cli fit.",
                             settingsBases.ptr());
    cancelled = NewError(module, "Cancelled", "A fit that its stop callable ended.", error);

    // Rethrows the exception to find its type. The first matching handler wins, so the specific
    // types stand before Exception; a type not named here leaves the lambda and goes on to
    // pybind11's other translators.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) {
                std::rethrow_exception(raised);
            }
        } catch (const analysis::EFitCancelled&) {
            SetError(cancelled, messages::FitStopped);
        } catch (const analysis::ESettingsError& e) {
            SetError(settingsError, e.Message());
        } catch (const Exception& e) {
            SetError(error, e.Message());
        }
    });
}

void RaiseSettingsError(const std::string& message) {
    SetError(settingsError, message);
    // The constructor takes over the Python error set on the line before, so the two must stay
    // together.
    throw py::error_already_set();
}

py::str Text(const std::string& bytes) {
    // Each byte that cannot be decoded becomes a lone surrogate: 0xFF becomes U+DCFF, which
    // encoding with the same handler turns back into 0xFF.
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                          "surrogateescape");
    if (text == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(text);
}

} // namespace vorn::python
