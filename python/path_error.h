#pragma once

#include <pybind11/pybind11.h>

namespace photonsim::python {

namespace py = pybind11;

// photonsim.PathError, an ArithmeticError: a C++ PathError that reaches
// Python becomes one, with the batch runner's message "path N: message" and
// the path's number as .path.
void DefinePathError(py::module_& module);

}  // namespace photonsim::python
