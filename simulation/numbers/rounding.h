#pragma once

#include <limits>

namespace photonsim {

// The one rounding bound of the engine: with u the unit roundoff, a value
// computed with n correctly rounded operations (each x (1 + δ), |δ| <= u)
// lies within a relative γ(n) = n u / (1 - n u) of the exact value of the
// same formula (Higham, "Accuracy and Stability of Numerical Algorithms",
// 2nd ed., Lemma 3.1). The grid's allowances are all built from it.
inline constexpr double UnitRoundoff = std::numeric_limits<double>::epsilon() / 2;

constexpr double Gamma(int n) { return n * UnitRoundoff / (1 - n * UnitRoundoff); }

}  // namespace photonsim
