#pragma once

#include <embree3/rtcore.h>

#include <cstdint>
#include <memory>

#include "simulation/medium/medium.h"
#include "simulation/numbers/vec3.h"

namespace photonsim {

// What one path traced through Embree gave.
struct EmbreeWalk {
  double length = 0.0;
  std::int64_t scatterings = 0;
  std::int64_t steps = 0;  // rtcIntersect1 calls
  bool trapped = false;
};

// One medium's spheres as an Embree 3 scene of sphere points on a device of
// one thread, walked in single precision: the photon reflects specularly off
// each sphere it enters, the side walls reflect it when the cavity's
// wallReflection is 1, and any other wall it reaches ends the path. Place and
// Build take each new medium.
class EmbreeScene {
 public:
  EmbreeScene();

  // Copies the medium's centres and radius into the vertex buffer, in float;
  // a new count of spheres takes a new buffer.
  void Place(const MediumView& medium);
  // Builds the BVH over the spheres placed.
  void Build();
  // The path of a photon entering at the centre of z = 0 along `direction`,
  // ended as trapped after `maxReflections` reflections off spheres and walls.
  EmbreeWalk Walk(const Cavity& cavity, const Vec3& direction, std::int64_t maxReflections) const;

 private:
  std::unique_ptr<RTCDeviceTy, decltype(&rtcReleaseDevice)> device_;
  std::unique_ptr<RTCSceneTy, decltype(&rtcReleaseScene)> scene_;
  std::unique_ptr<RTCGeometryTy, decltype(&rtcReleaseGeometry)> geometry_;
  std::int32_t spheres_ = 0;
  float* vertices_ = nullptr;  // x, y, z, radius of each sphere; the geometry owns them
};

}  // namespace photonsim
