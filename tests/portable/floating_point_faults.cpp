// The floating-point flags on this processor, without GTest, so that a
// build for another processor (cmake/aarch64-linux-gnu.cmake) runs it under
// qemu: each fault of a stretch of arithmetic reads as its text, a cleared
// stretch as none, and underflow or inexact results as none.
#include <cstdio>
#include <string>

#include "simulation/numbers/floating_point.h"
#include "simulation/numbers/simulation_error.h"

namespace {

using namespace photonsim;

// Read at run time, so that the compiler folds none of the arithmetic.
volatile double Zero = 0.0, One = 1.0, Huge = 1e308, Tiny = 1e-308, Third = 1.0 / 3.0;

// The message ThrowOnFloatingPointFault gives after `compute`, "" for none.
template <typename Compute>
std::string FaultOf(Compute compute) {
  ClearFloatingPointFaults();
  const double value = compute();
  try {
    CheckFloatingPoint(value);
  } catch (const SimulationError& error) {
    return error.what();
  }
  return FloatingPointFaultRaised() ? "raised but not thrown" : "";
}

}  // namespace

int main() {
  const struct {
    const char* what;
    double (*compute)();
    std::string message;
  } cases[] = {
      {"1 / 0", [] { return One / Zero; }, DivisionByZeroMessage},
      {"1e308 * 10", [] { return Huge * 10.0; }, OverflowMessage},
      {"0 / 0", [] { return Zero / Zero; }, InvalidOperationMessage},
      {"1e-308 * 1e-308, an underflow", [] { return Tiny * Tiny; }, ""},
      {"1 / 3, inexact", [] { return One / 3.0 + Third; }, ""},
  };
  int failures = 0;
  for (const auto& c : cases) {
    const std::string found = FaultOf(c.compute);
    if (found != c.message) {
      std::printf("%s: \"%s\", not \"%s\"\n", c.what, found.c_str(), c.message.c_str());
      ++failures;
    }
  }
  // A fault before the clear does not count after it.
  const double fault = One / Zero;
  Settle(fault);
  ClearFloatingPointFaults();
  if (FloatingPointFaultRaised()) {
    std::printf("a fault raised before ClearFloatingPointFaults still counts after it\n");
    ++failures;
  }
  std::printf("%s\n", failures == 0 ? "every fault as its text" : "the flags are wrong");
  return failures == 0 ? 0 : 1;
}
