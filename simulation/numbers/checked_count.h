#pragma once

#include <cstdint>
#include <limits>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {

// count + 1, failing with "Integer overflow" where that leaves the 32-bit range.
inline std::int32_t CheckedIncrement(std::int32_t count) {
  if (count == std::numeric_limits<std::int32_t>::max()) throw SimulationError(IntegerOverflowMessage);
  return count + 1;
}

}  // namespace photonsim
