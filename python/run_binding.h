#pragma once

#include <pybind11/pybind11.h>

namespace photonsim::python {

// photonsim.run.
void DefineRun(pybind11::module_& module);

}  // namespace photonsim::python
