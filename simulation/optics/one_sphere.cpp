/*
 * Traces rays travelling along +z through one sphere and bins the directions they leave with.
 * ScatterOffOneSphere first refuses bad inputs. For each ray it draws an impact parameter and an
 * azimuth, finds the first contact point, and lets the surface kind decide the outcome: a mirror
 * reflection, a Lambertian direction, or a dielectric path of refractions and internal reflections
 * along chords. The one FractionStream is shared by every step, and each ray takes its fractions
 * in a fixed order, so reordering any stream() call changes every later ray.
 */
#include "simulation/optics/one_sphere.h"

#include <algorithm>
#include <cmath>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Every ray arrives along +z, so the z of the direction it leaves with is the cosine of its
// scattering angle.
constexpr Vec3 Incoming{0.0, 0.0, 1.0};

Vec3 Along(const Vec3& origin, double distance, const Vec3& direction) {
  return {origin.x + distance * direction.x, origin.y + distance * direction.y, origin.z + distance * direction.z};
}

// Divided by its own length, as the photon step's normal: the computed point
// is never exactly on the sphere.
Vec3 UnitNormal(const Vec3& offset) {
  const double length = std::sqrt((offset.x * offset.x + offset.y * offset.y) + offset.z * offset.z);
  return {offset.x / length, offset.y / length, offset.z / length};
}

// Where a ray of impact parameter `impact` at azimuth `turn` first meets the
// sphere, from its centre; (r - b)(r + b) keeps the depth's digits near the rim.
Vec3 FirstContact(double radius, double impact, double turn) {
  // Example: radius 1 and impact 0.999999 give (1 - b)(1 + b) = 1e-6 · 1.999999. Computing r·r -
  // b·b instead would carry b·b's rounding of about 1e-16 into a result near 2e-6. The depth is
  // negated because the ray comes from -z and meets the near side first.
  const double depth = std::sqrt((radius - impact) * (radius + impact));
  return {impact * CosTwoPi(turn), impact * SinTwoPi(turn), -depth};
}

struct Outcome {
  Vec3 direction;
  double weight = 1.0;
  std::int64_t order = 0;
  bool trapped = false;
};

// Refracted in, then along chords from surface to surface until refracted out.
Outcome ThroughDielectric(const SphereOptics& sphere, Vec3 point, FractionStream& stream) {
  Outcome outcome;
  const Crossing entry = CrossSurface(Incoming, UnitNormal(point), sphere.index, stream());
  outcome.direction = entry.direction;
  // A reflection at entry leaves order 0 and weight 1; a refracted entry starts at order 1.
  if (!entry.refracted) return outcome;
  outcome.order = 1;
  for (std::int64_t reflections = 0;; ++reflections) {
    // This test runs before each chord, so a ray gets MaxInternalReflections + 1 chords before it
    // is trapped. A trapped outcome is never binned.
    if (reflections > MaxInternalReflections) {
      outcome.trapped = true;
      return outcome;
    }
    const double chord = ChordToExit(point, outcome.direction, sphere.radius);
    point = Along(point, chord, outcome.direction);
    // The factor exp(-absorption·chord) is at most 1, so the weight only shrinks. With zero
    // absorption it stays exactly 1.
    if (sphere.absorption > 0.0) outcome.weight = outcome.weight * Exp(-(sphere.absorption * chord));
    const Crossing exit = CrossSurface(outcome.direction, UnitNormal(point), sphere.index, stream());
    outcome.direction = exit.direction;
    if (exit.refracted) return outcome;
    outcome.order = outcome.order + 1;
  }
}

Outcome OffSurface(const SphereOptics& sphere, const Vec3& point, FractionStream& stream) {
  switch (sphere.surface) {
    case SphereSurface::Mirror:
      return {MirrorDirection(Incoming, UnitNormal(point))};
    case SphereSurface::Diffuse: {
      // polar is drawn in its own statement because C++ leaves the evaluation order of function
      // arguments unspecified, and this keeps polar drawn before turn.
      const double polar = stream();
      return {LambertianDirection(UnitNormal(point), polar, stream())};
    }
    case SphereSurface::Dielectric:
      return ThroughDielectric(sphere, point, stream);
  }
  return {};
}

void Refuse(const SphereOptics& sphere, std::int64_t rays, std::int32_t bins) {
  if (rays <= 0) throw SimulationError("One sphere's scattering needs at least one ray");
  if (bins <= 0) throw SimulationError("One sphere's scattering needs at least one bin");
  if (!(std::isfinite(sphere.radius) && sphere.radius > 0.0))
    throw SimulationError("The sphere's radius must be positive and finite");
  if (!(std::isfinite(sphere.index) && sphere.index > 0.0))
    throw SimulationError("The sphere's index must be positive and finite");
  if (!(std::isfinite(sphere.absorption) && sphere.absorption >= 0.0))
    throw SimulationError("The sphere's absorption must be at least 0 and finite");
}

std::size_t BinOf(double cosine, std::int32_t bins) {
  // Example: with 4 bins and cosine 0.3, (1.3)·0.5·4 = 2.6, which floors to bin 2. Cosine 1 gives
  // 4, which is clamped to bin 3, so exactly forward rays land in the last bin.
  const double place = std::floor((cosine + 1.0) * 0.5 * bins);
  return static_cast<std::size_t>(std::clamp(place, 0.0, static_cast<double>(bins - 1)));
}

}  // namespace

double ChordToExit(const Vec3& offset, const Vec3& direction, double radius) {
  const double half = Dot(offset, direction);
  const double outside = Dot(offset, offset) - radius * radius;
  // Here half = o·d and outside = |o|² - r², so t = -half + sqrt(half² - outside). For a point on
  // the surface moving outward, outside is 0, and sqrt(half²) - half gives 0 rather than a
  // negative distance.
  const double discriminant = std::max(half * half - outside, 0.0);
  return std::max(std::sqrt(discriminant) - half, 0.0);
}

OneSphereScattering ScatterOffOneSphere(const SphereOptics& sphere, std::int64_t rays, std::int32_t bins,
                                        FractionStream& stream) {
  Refuse(sphere, rays, bins);
  OneSphereScattering result;
  result.rays = rays;
  result.cosineHistogram.assign(static_cast<std::size_t>(bins), 0.0);
  double left = 0.0, cosineSum = 0.0;
  for (std::int64_t ray = 0; ray < rays; ++ray) {
    // Taking the square root of a uniform fraction spreads the impact points evenly over the
    // disc's area: the chance that b < x is (x/r)².
    const double impact = sphere.radius * std::sqrt(stream());
    const Vec3 point = FirstContact(sphere.radius, impact, stream());
    const Outcome outcome = OffSurface(sphere, point, stream);
    // A trapped ray counts only in trappedShare, never in the histogram, absorbedShare or the
    // order shares.
    if (outcome.trapped) {
      result.trappedShare += 1.0;
      continue;
    }
    // Clamped because a rounded unit vector's z can pass 1 by an ulp, which would push meanCosine
    // out of [-1, 1].
    const double cosine = std::clamp(outcome.direction.z, -1.0, 1.0);
    result.cosineHistogram[BinOf(cosine, bins)] += outcome.weight;
    left += outcome.weight;
    cosineSum += outcome.weight * cosine;
    result.absorbedShare += 1.0 - outcome.weight;
    if (outcome.order < TracedOrders)
      result.orderShare[static_cast<std::size_t>(outcome.order)] += outcome.weight;
    else
      result.higherShare += outcome.weight;
  }
  const double count = static_cast<double>(rays);
  // meanCosine is averaged over the weight that left, while the shares are divided by the number
  // of rays. When every ray was trapped, no weight left and meanCosine stays 0.
  result.meanCosine = left > 0.0 ? cosineSum / left : 0.0;
  for (double& share : result.orderShare) share /= count;
  result.higherShare /= count;
  result.absorbedShare /= count;
  result.trappedShare /= count;
  return result;
}

}  // namespace photonsim
