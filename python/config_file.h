#pragma once

#include <filesystem>
#include <optional>

#include "python/arguments.h"
#include "simulation/config/parameter_file.h"

namespace photonsim::python {

// The arguments a parameter file, or the parameters of a run file, give, as
// photonsim-batch --config reads them: lx, ly and l make the cavity (those
// the file leaves out at their defaults), xd, yd and zd the direction. The
// file's values are checked together with the call's `keywords`, as the
// runners check a file with their options; a file's seed goes with its
// generator, and under generator='lcg' given alone it is left out. Raises
// ValueError "config='FILE': " and the engine's reason when the file cannot
// be read, holds a key it does not know or a value out of range, or values
// that do not go together. With the GIL.
// `swept`, a sweep's first value, is checked in place of the file's and the
// keywords' value of its key.
GivenArguments ReadConfig(const std::filesystem::path& config, const GivenArguments& keywords,
                          const std::optional<ParameterSetting>& swept = std::nullopt);

}  // namespace photonsim::python
