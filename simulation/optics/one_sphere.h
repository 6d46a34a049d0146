#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulation/medium/fraction_stream.h"
#include "simulation/numbers/vec3.h"
#include "simulation/optics/surface.h"

namespace photonsim {

// The distance along the unit `direction` from a point `offset` from a
// sphere's centre, inside it or on its surface, to where the ray leaves the
// sphere of `radius`: the far root of |offset + t·direction| = radius. A
// point rounding put just outside counts as on the surface.
double ChordToExit(const Vec3& offset, const Vec3& direction, double radius);

// One sphere as light meets it.
struct SphereOptics {
  SphereSurface surface = SphereSurface::Mirror;
  double index = 1.0;       // sphere over host, for a dielectric surface
  double absorption = 0.0;  // per unit length inside a dielectric sphere
  double radius = 1.0;
};

// Ray orders 0 to TracedOrders - 1 are counted each, the rest together.
inline constexpr int TracedOrders = 6;
// A ray still inside after this many internal reflections is counted as
// trapped, so that no ray runs on without end: only one that entered within
// about 1e-5 of grazing, where R is nearly 1, stays in that long (a share
// under 1e-10 of the rays).
inline constexpr std::int64_t MaxInternalReflections = 100000;

// Rays parallel to +z, uniform over the sphere's cross-section, traced to the
// direction each leaves with. Shares are of the rays' entering weight 1 each,
// so that with no absorption orders, higher, and trapped add up to 1.
struct OneSphereScattering {
  std::int64_t rays = 0;
  // Weight left per bin of cos θ of the scattering angle, equal bins over
  // [-1, 1] from backward (bin 0) to forward: bins of equal solid angle, so
  // that the counts over 2π times the bin width are the phase function.
  std::vector<double> cosineHistogram;
  double meanCosine = 0.0;  // g: the weight-averaged cos θ of what left
  // Order 0 is reflected at first contact, order 1 refracted through, order
  // p > 1 after p - 1 internal reflections.
  std::array<double, TracedOrders> orderShare{};
  double higherShare = 0.0;
  double absorbedShare = 0.0;
  double trappedShare = 0.0;
};

// Draws for each ray the impact parameter b = radius·sqrt(u) and its azimuth,
// then what the surface draws at each contact. Refuses no rays, no bins, an
// index that is not positive and finite or an absorption that is negative or
// not finite.
OneSphereScattering ScatterOffOneSphere(const SphereOptics& sphere, std::int64_t rays, std::int32_t bins,
                                        FractionStream& stream);

}  // namespace photonsim
