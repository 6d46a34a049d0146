#include "simulation/optics/faces.h"

namespace photonsim {

double SpecularShare(double outsideIndex, double hostIndex) {
  const double amplitude = (outsideIndex - hostIndex) / (outsideIndex + hostIndex);
  return amplitude * amplitude;
}

// The host is the body the face bounds, the outside what lies beyond it.
Crossing CrossFace(const Vec3& direction, const Vec3& outward, double hostIndex, double outsideIndex, double fraction) {
  return CrossSurface(direction, outward, hostIndex / outsideIndex, fraction);
}

}  // namespace photonsim
