#pragma once

#include <pybind11/pybind11.h>

namespace photonsim::python {

// photonsim.trace and photonsim.medium: one path's steps, and its medium.
void DefineTrace(pybind11::module_& module);

}  // namespace photonsim::python
