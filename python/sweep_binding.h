#pragma once

#include <pybind11/pybind11.h>

namespace photonsim::python {

// photonsim.sweep.
void DefineSweep(pybind11::module_& module);

}  // namespace photonsim::python
