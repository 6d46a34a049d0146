/*
 * Makes photonsim.PathError, a subclass of ArithmeticError, and registers a pybind11 translator
 * that turns a C++ PathError leaving a bound function into it, with the message "path N: what" and
 * N as its path attribute.
 */
#include "python/path_error.h"

#include <exception>
#include <string>

#include "simulation/run/run.h"

namespace photonsim::python {
namespace {

// Lives as long as the interpreter: the module is never unloaded.
PyObject* pathErrorType = nullptr;

void SetPathError(const PathError& error) {
  const std::string message = "path " + std::to_string(error.path()) + ": " + error.what();
  // The instance is made by calling the type, so that .path can be set on it before
  // PyErr_SetObject raises that same object.
  py::object raised = py::reinterpret_borrow<py::object>(pathErrorType)(message);
  raised.attr("path") = error.path();
  PyErr_SetObject(pathErrorType, raised.ptr());
}

}  // namespace

void DefinePathError(py::module_& module) {
  pathErrorType = PyErr_NewExceptionWithDoc("photonsim.PathError",
                                            "A path failed in the engine's arithmetic (an overflow, a division by "
                                            "zero, an invalid operation). The message is \"path N: message\", as "
                                            "the batch runner prints it; .path is the path's number N.",
                                            PyExc_ArithmeticError, nullptr);
  // A null type means Python has already set the error, and error_already_set carries it out.
  if (pathErrorType == nullptr) throw py::error_already_set();
  module.add_object("PathError", py::handle(pathErrorType));
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      // Any other exception passes through this catch untouched, so pybind11 goes on to its other
      // translators.
      if (thrown) std::rethrow_exception(thrown);
    } catch (const PathError& error) {
      SetPathError(error);
    }
  });
}

}  // namespace photonsim::python
