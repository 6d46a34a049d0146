#pragma once

#include "simulation/numbers/vec3.h"

namespace photonsim {

// What a sphere's surface does to a photon that meets it.
enum class SphereSurface { Mirror, Diffuse, Dielectric };

// Specular reflection of `direction` at the unit normal `n` (either sign):
// the photon step's own formula, so that a mirror keeps its bits.
Vec3 MirrorDirection(const Vec3& direction, const Vec3& n);

// A Lambertian (cosine-weighted) direction about the unit outward normal `n`
// from two fractions in [0, 1): cos θ = sqrt(1 - polar), azimuth 2π·turn.
// cos θ is never 0, so the direction always leaves the surface.
Vec3 LambertianDirection(const Vec3& n, double polar, double turn);

// Unpolarised Fresnel reflectance (R_s + R_p) / 2 of a crossing met at
// `cosine` = |cos θ| of the angle of incidence, into a medium `ratio` times
// the index of the one the photon is in. 1 past the critical angle; 0 where
// there is no index step.
double FresnelReflectance(double cosine, double ratio);

// A crossing of a surface between two media: the new direction and whether
// the photon went through.
struct Crossing {
  Vec3 direction;
  bool refracted = false;
};

// The photon meets, going along the unit `direction`, the surface with unit
// outward normal `n` of a body whose index is `index` times that outside
// (positive and finite, above or below 1); it may come from either side. It is reflected with the
// Fresnel reflectance R, always past the critical angle, and refracted by
// Snell's law otherwise, chosen by `fraction` in [0, 1): reflected when
// fraction < R. One choice rather than split weights, so that one path stays
// one ray with one direction, as the runners' tables of each path's exits
// and events need. With index 1 the direction passes unchanged, bit for bit.
Crossing CrossSurface(const Vec3& direction, const Vec3& n, double index, double fraction);

// The direction refracted into a medium `ratio` times the index of the one
// the photon is in, for a unit `direction` and the unit normal `facing` that
// points back against it (Dot(direction, facing) <= 0), when there is no total
// internal reflection: d / ratio + (cos θ_i / ratio - cos θ_t) facing.
// `cosine` and `cosineOut` are cos θ_i and cos θ_t.
Vec3 RefractedDirection(const Vec3& direction, const Vec3& facing, double ratio, double cosine, double cosineOut);

}  // namespace photonsim
