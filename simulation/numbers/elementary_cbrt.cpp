#include <cmath>

#include "simulation/numbers/double_double.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/elementary_parts.h"

namespace photonsim {

// |x| = 2^(3 t) c with c in [1/sqrt2, 4 sqrt2); Newton's steps from the
// chord through (1, 1) and (8, 2) bring y to within a unit in the last place
// of c^(1/3), and a last step with y^3 as a double-double leaves y + d
// within 2^-100 of it, so that its rounding is the correct one but within
// 2^-48 of a unit of a halfway point.
double Cbrt(double x) {
  constexpr int NewtonSteps = 5;   // 11 %, 1.2 %, 2e-4, 5e-8, 2e-15, 1 ulp
  constexpr int Offset = 3 * 400;  // makes any exponent positive for the division
  if (x == 0 || !std::isfinite(x)) return x + x;
  const elementary::Parts parts = elementary::Decompose(std::fabs(x));
  const int third = (parts.e + Offset) / 3 - Offset / 3;
  const double c = parts.m * elementary::PowerOfTwo(parts.e - 3 * third);
  double y = 1.0 + (c - 1.0) / 7.0;
  for (int step = 0; step < NewtonSteps; ++step) y -= (y * y * y - c) / (3.0 * y * y);
  const DoubleDouble square = TwoProduct(y, y);
  const DoubleDouble cube = TwoProduct(square.high, y);
  const double residual = ((c - cube.high) - cube.low) - square.low * y;
  return std::copysign((y + residual / (3.0 * square.high)) * elementary::PowerOfTwo(third), x);
}

}  // namespace photonsim
