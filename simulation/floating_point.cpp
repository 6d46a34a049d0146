/*
 * Turns the floating-point fault flags raised since the last clear into a SimulationError,
 * reporting division by zero before overflow, and overflow before an invalid operation.
 */
#include "simulation/floating_point.h"

#include <cfenv>

#include "simulation/simulation_error.h"

namespace photonsim {

void ClearFloatingPointFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

void ThrowOnFloatingPointFault() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  if (raised == 0) return;
  // Cleared first, so the next check starts with no flags.
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_DIVBYZERO) throw SimulationError(DivisionByZeroMessage);
  if (raised & FE_OVERFLOW) throw SimulationError(OverflowMessage);
  throw SimulationError(InvalidOperationMessage);
}

}  // namespace photonsim
