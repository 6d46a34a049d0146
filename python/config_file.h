#pragma once

#include <filesystem>

#include "python/arguments.h"

namespace photonsim::python {

// The arguments a parameter file, or the parameters of a run file, give, as
// photonsim-batch --config reads them: lx, ly and l make the cavity (those
// the file leaves out at their defaults), xd, yd and zd the direction. Raises
// ValueError "config='FILE': " and the engine's reason when the file cannot
// be read or holds a key it does not know or a value out of range. With the GIL.
GivenArguments ReadConfig(const std::filesystem::path& config);

}  // namespace photonsim::python
