// A face between the host and the outside: the specular share at entry, and
// an empty slab walked between two such faces against (1 - R) / (1 + R).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "simulation/medium/philox_stream.h"
#include "simulation/optics/faces.h"

namespace photonsim {
namespace {

constexpr double GlassIndex = 1.5, AirIndex = 1.0;
constexpr Vec3 TowardOutput{0.0, 0.0, 1.0}, TowardIncident{0.0, 0.0, -1.0};

TEST(SpecularShare, IsTheSquaredContrastOfTheIndices) {
  EXPECT_NEAR(SpecularShare(AirIndex, GlassIndex), 0.04, 1e-16);
  EXPECT_NEAR(SpecularShare(1.0, 1.33), std::pow(0.33 / 2.33, 2), 1e-16);
  EXPECT_EQ(SpecularShare(1.4, 1.4), 0.0);
}

// What enters (1 - R) bounces between the faces, leaving through the far one
// with the share 1 - R of each arrival: T = (1 - R)² Σ R^2k = (1 - R)/(1 + R),
// 0.923077 for R = 0.04. A Monte Carlo over the crossing draws.
TEST(CrossFace, AnEmptyGlassSlabAtNormalIncidenceTransmitsOneMinusROverOnePlusR) {
  const double r = SpecularShare(AirIndex, GlassIndex);
  PhiloxStream stream(20261218, 0, 0);
  constexpr int Photons = 400000;
  int transmitted = 0, reflected = 0;  // photons out through each face
  for (int i = 0; i < Photons; ++i) {
    Vec3 direction = TowardOutput;
    for (;;) {
      const bool towardOutput = direction.z > 0;
      const Crossing crossing =
          CrossFace(direction, towardOutput ? TowardOutput : TowardIncident, GlassIndex, AirIndex, stream());
      if (crossing.refracted) {
        EXPECT_EQ(crossing.direction, direction) << "normal incidence leaves along the normal";
        ++(towardOutput ? transmitted : reflected);
        break;
      }
      direction = crossing.direction;
    }
  }
  const double expected = (1 - r) / (1 + r);
  EXPECT_NEAR(expected, 0.923077, 1e-6);
  const double error = (1 - r) * std::sqrt(0.96 * 0.04 / Photons);
  EXPECT_NEAR((1 - r) * transmitted / Photons, expected, 5 * error);
  EXPECT_EQ(transmitted + reflected, Photons) << "every photon that entered leaves";
}

// Beyond asin(1 / 1.5) = 41.8° a photon in the glass never leaves.
TEST(CrossFace, InsideBeyondTheCriticalAngleNeverLeaves) {
  PhiloxStream stream(20261218, 1, 0);
  const double angle = 45.0 / 180.0 * std::numbers::pi;
  const Vec3 direction{std::sin(angle), 0.0, std::cos(angle)};
  for (int i = 0; i < 1000; ++i)
    EXPECT_FALSE(CrossFace(direction, TowardOutput, GlassIndex, AirIndex, stream()).refracted);
}

// Out of glass at 30°: sin θ_o = 1.5 sin 30° = 0.75, into the outside.
TEST(CrossFace, LeavesRefractedIntoTheOutside) {
  const double angle = 30.0 / 180.0 * std::numbers::pi;
  const Crossing crossing =
      CrossFace({std::sin(angle), 0.0, std::cos(angle)}, TowardOutput, GlassIndex, AirIndex, 0.999);
  ASSERT_TRUE(crossing.refracted);
  EXPECT_NEAR(crossing.direction.x, 0.75, 1e-15);
  EXPECT_NEAR(crossing.direction.z, std::sqrt(1 - 0.75 * 0.75), 1e-15);
}

}  // namespace
}  // namespace photonsim
