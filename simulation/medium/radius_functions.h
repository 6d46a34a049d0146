#pragma once

namespace photonsim {

// The distribution functions the radius laws are built on, from the
// engine's own Exp and Log, so that they give the same bits on every
// machine; each to about 1e-13 relative or better in the range the laws use.

// Φ(x), the standard normal distribution function; accurate in relative
// terms in the lower tail, so Φ(-x) is the upper tail's mass.
double NormalDistribution(double x);

// ln Γ(z) for z > 0.
double LogGamma(double z);

// The regularized incomplete gamma functions of shape a > 0 at x >= 0: the
// lower P(a, x) and the upper Q(a, x) = 1 - P(a, x), the smaller of the two
// found directly so that each keeps its relative accuracy.
struct IncompleteGamma {
  double lower;
  double upper;
};
IncompleteGamma RegularizedGamma(double a, double x);

}  // namespace photonsim
