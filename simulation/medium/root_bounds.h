#pragma once

#include <cmath>

#include "simulation/numbers/rounding.h"

namespace photonsim {

// What every search that skips far spheres builds on: how far the computed
// root of the ray-sphere formula can lie from the exact one, and so how far
// from the ray a centre it hits can be.

// A length such as sqrt(R² + excess t²) takes at most 5 roundings, a cell
// side (a cube root and a product) fewer.
inline constexpr double LengthRounding = Gamma(5);

// How far a computed root t = (-b - sqrt(b² - 4c)) / 2 can lie from the
// exact root of the same centre, in units of M = |E| |d| + |E| + R, with E
// the photon's offset from the centre:
// - b = 2 (E·d) is off by γ(4) 2 |E| |d| <= 2 γ(4) M (E's 3 differences, the
//   products and the sums);
// - c = |E|² - R² is off by γ(6) (|E|² + R²), so b² - 4c is off by at most
//   γ(12) (b² + 4 |E|² + 4 R²) <= γ(12) (2M)²; its square root is then off
//   by at most sqrt of that, 2 sqrt(γ(12)) M, which dominates at a tangent;
// - the square root, the sum and the halving round once each, on values
//   up to 2M.
// Half of (2 γ(4) + 2 sqrt(γ(12)) + 2 γ(1)) M, plus γ(2) 2M, is at most:
inline const double RootRounding = std::sqrt(Gamma(12)) + Gamma(9);

// How far rounding can move the computed root of a centre within `distance`
// of the photon, for a direction of length `length` and spheres of `radius`.
inline double RootRoundingWithin(double distance, double length, double radius) {
  return RootRounding * ((length + 1) * distance + radius);
}

// The formula solves t² + b t + c = 0 as if |d| were 1, so its root t lies
// where |P + t d - C|² = R² + (|d|² - 1) t²; with `excess` bounding |d|² - 1,
// a centre the formula can hit at t or before lies within this of P + t d.
inline double HitRadiusAt(double squaredRadius, double excess, double t, double margin, double slack) {
  return std::sqrt(squaredRadius + excess * t * t) * (1 + LengthRounding) + margin + slack;
}

// A direction component this small moves the photon by less than a
// search's margin over any distance a step can take.
inline constexpr double NegligibleComponent = 1e-100;

// A bound on |d|² - 1: |d|² takes 5 roundings and its difference to 1 one more.
inline double LengthExcess(double lengthSquared) {
  return (lengthSquared > 1.0 ? lengthSquared - 1.0 : 0.0) + Gamma(6) * lengthSquared;
}

}  // namespace photonsim
