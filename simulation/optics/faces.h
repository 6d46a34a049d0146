#pragma once

#include "simulation/optics/surface.h"

namespace photonsim {

// The share of a photon entering the host (index hostIndex) from outside
// (outsideIndex) along the normal that the face reflects at once:
// ((n_o - n_h) / (n_o + n_h))².
double SpecularShare(double outsideIndex, double hostIndex);

// A photon meets a face between the host and the outside, whose unit normal
// `outward` points to the outside, from either side: reflected back with the
// Fresnel reflectance, always past the critical angle, or refracted through.
// From the host, a refracted direction is the one it leaves with. `fraction`
// in [0, 1) makes the choice, as for a sphere's surface; equal indices pass
// the direction unchanged, bit for bit.
Crossing CrossFace(const Vec3& direction, const Vec3& outward, double hostIndex, double outsideIndex, double fraction);

}  // namespace photonsim
