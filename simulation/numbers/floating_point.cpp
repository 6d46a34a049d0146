#include "simulation/numbers/floating_point.h"

#include <cfenv>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "simulation/numbers/simulation_error.h"

namespace photonsim {

namespace {

#if !defined(__x86_64__)
constexpr int Faults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
#endif

// Doubles are computed in SSE registers on x86-64, so their flags are those of
// MXCSR; reading it alone costs a fraction of fetestexcept, which also reads
// the x87 status word. Elsewhere (64-bit ARM) fetestexcept reads the one
// status register there is.
int RaisedFaults() {
#if defined(__x86_64__)
  const unsigned status = _mm_getcsr();
  return ((status & _MM_EXCEPT_DIV_ZERO) ? FE_DIVBYZERO : 0) | ((status & _MM_EXCEPT_OVERFLOW) ? FE_OVERFLOW : 0) |
         ((status & _MM_EXCEPT_INVALID) ? FE_INVALID : 0);
#else
  return std::fetestexcept(Faults);
#endif
}

}  // namespace

// Writing the status costs far more than reading it, and without a fault
// raised there is nothing to clear (the inexact and underflow flags are never
// read). On x86-64 only MXCSR's flags are read, so only they need clearing;
// feclearexcept also rewrites the x87 environment, which cost a default path
// 4 %.
void ClearFloatingPointFaults() {
#if defined(__x86_64__)
  const unsigned status = _mm_getcsr();
  constexpr unsigned MxcsrFaults = _MM_EXCEPT_DIV_ZERO | _MM_EXCEPT_OVERFLOW | _MM_EXCEPT_INVALID;
  if (status & MxcsrFaults) _mm_setcsr(status & ~static_cast<unsigned>(_MM_EXCEPT_MASK));
#else
  if (std::fetestexcept(Faults) != 0) std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

bool FloatingPointFaultRaised() { return RaisedFaults() != 0; }

void ThrowOnFloatingPointFault() {
  const int raised = RaisedFaults();
  if (raised == 0) return;
  ClearFloatingPointFaults();
  if (raised & FE_DIVBYZERO) throw SimulationError(DivisionByZeroMessage);
  if (raised & FE_OVERFLOW) throw SimulationError(OverflowMessage);
  throw SimulationError(InvalidOperationMessage);
}

}  // namespace photonsim
