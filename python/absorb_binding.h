#pragma once

#include <pybind11/pybind11.h>

namespace photonsim::python {

// photonsim.absorb.
void DefineAbsorb(pybind11::module_& module);

}  // namespace photonsim::python
