#include "simulation/optics/surface.h"

#include <algorithm>
#include <cmath>

#include "simulation/numbers/elementary.h"

namespace photonsim {
namespace {

// |cos θ| of two unit vectors, which rounding can put an ulp or two past 1:
// clamped to [0, 1], so that 1 - cos² is never negative.
double CosineOfIncidence(const Vec3& direction, const Vec3& n) { return std::min(std::fabs(Dot(direction, n)), 1.0); }

// sin² θ from cos θ in [0, 1], without the cancellation of 1 - cos² near
// normal incidence.
double SineSquared(double cosine) { return (1.0 - cosine) * (1.0 + cosine); }

// cos θ_t, or a negative value past the critical angle: sin² θ_t = sin² θ_i /
// ratio², and 1 - sin² θ_t is then at least 0 before its square root.
double RefractedCosine(double cosine, double ratio) {
  const double sineOutSquared = SineSquared(cosine) / (ratio * ratio);
  if (sineOutSquared >= 1.0) return -1.0;
  return std::sqrt(1.0 - sineOutSquared);
}

double Square(double x) { return x * x; }

// Both polarisations' amplitudes squared, averaged. The sums are never 0:
// cos θ_t > 0 unless exactly at the critical angle, where cos θ_i > 0.
double Reflectance(double cosine, double ratio, double cosineOut) {
  const double s = (cosine - ratio * cosineOut) / (cosine + ratio * cosineOut);
  const double p = (ratio * cosine - cosineOut) / (ratio * cosine + cosineOut);
  return 0.5 * (Square(s) + Square(p));
}

Vec3 Negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

}  // namespace

Vec3 MirrorDirection(const Vec3& direction, const Vec3& n) {
  const double k = -Dot(direction, n);
  const double twoK = 2 * k;
  return {direction.x + twoK * n.x, direction.y + twoK * n.y, direction.z + twoK * n.z};
}

// An orthonormal pair about n without a branch on which axis n is near
// (Duff et al., "Building an orthonormal basis, revisited", 2017).
Vec3 LambertianDirection(const Vec3& n, double polar, double turn) {
  const double sign = std::copysign(1.0, n.z);
  const double a = -1.0 / (sign + n.z);
  const double b = n.x * n.y * a;
  const Vec3 first{1.0 + sign * n.x * n.x * a, sign * b, -sign * n.x};
  const Vec3 second{b, sign + n.y * n.y * a, -n.y};
  const double cosine = std::sqrt(1.0 - polar);
  const double sine = std::sqrt(polar);
  const double along = sine * CosTwoPi(turn), across = sine * SinTwoPi(turn);
  return {along * first.x + across * second.x + cosine * n.x, along * first.y + across * second.y + cosine * n.y,
          along * first.z + across * second.z + cosine * n.z};
}

double FresnelReflectance(double cosine, double ratio) {
  if (ratio == 1.0) return 0.0;
  const double c = std::clamp(cosine, 0.0, 1.0);
  const double cosineOut = RefractedCosine(c, ratio);
  if (cosineOut < 0.0) return 1.0;
  return Reflectance(c, ratio, cosineOut);
}

Vec3 RefractedDirection(const Vec3& direction, const Vec3& facing, double ratio, double cosine, double cosineOut) {
  const double along = cosine / ratio - cosineOut;
  return {direction.x / ratio + along * facing.x, direction.y / ratio + along * facing.y,
          direction.z / ratio + along * facing.z};
}

Crossing CrossSurface(const Vec3& direction, const Vec3& n, double index, double fraction) {
  if (index == 1.0) return {direction, true};
  const bool entering = Dot(direction, n) < 0.0;
  const double ratio = entering ? index : 1.0 / index;
  const double cosine = CosineOfIncidence(direction, n);
  const double cosineOut = RefractedCosine(cosine, ratio);
  const bool reflected = cosineOut < 0.0 || fraction < Reflectance(cosine, ratio, cosineOut);
  if (reflected) return {MirrorDirection(direction, n), false};
  return {RefractedDirection(direction, entering ? n : Negated(n), ratio, cosine, cosineOut), true};
}

}  // namespace photonsim
