#pragma once

#include "simulation/numbers/vec3.h"

namespace photonsim {

// The engine's arithmetic runs with the hardware's exceptions masked; a
// computation that divides by zero, overflows or is invalid is turned into a
// SimulationError by testing the sticky flags after it.

// Starts a guarded stretch of arithmetic: faults raised before it do not count.
void ClearFloatingPointFaults();

// Whether a fault was raised since the last clear: one cheap read for a whole
// stretch of arithmetic, whose checked repetition then names the fault.
bool FloatingPointFaultRaised();

// Throws the SimulationError of the fault raised since the last clear, if any.
// Division by zero and overflow come first: a NaN is usually their consequence.
void ThrowOnFloatingPointFault();

// The compiler does not know that arithmetic sets the flags and may move it
// past the flag test; handing the result to an opaque statement pins it.
inline void Settle(const double& value) { asm volatile("" : : "m"(value) : "memory"); }
inline void Settle(const Vec3& value) {
  Settle(value.x);
  Settle(value.y);
  Settle(value.z);
}

// Fails if computing any of `computed` raised a fault.
template <typename... Values>
void CheckFloatingPoint(const Values&... computed) {
  (Settle(computed), ...);
  ThrowOnFloatingPointFault();
}

}  // namespace photonsim
