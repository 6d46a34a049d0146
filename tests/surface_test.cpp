// What a surface does to a photon: the mirror is the photon step's own, the
// Lambertian draw is cosine-weighted about the normal, and a dielectric
// crossing follows Fresnel's and Snell's laws, with total internal reflection
// past the critical angle, checked against the textbook forms apart.
#include "simulation/optics/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/path/photon_step.h"

namespace photonsim {
namespace {

// Each test opens its own stream on this seed, told apart by the second argument, so the tests do
// not share draws.
constexpr std::uint64_t Seed = 20261218;
constexpr double Ulp = std::numeric_limits<double>::epsilon();
// The ratios lie on both sides of 1, so the crossings run both toward the higher index and toward
// the lower one, where a critical angle exists: asin(0.75) is 0.848 and asin(1 / 1.5) is 0.7297.
const std::vector<double> Indices{1.33, 1.5, 2.0, 0.75, 1.0 / 1.5};

Vec3 Unit(const Vec3& v) {
  const double length = std::sqrt(Dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

// Uniform on the unit sphere.
Vec3 RandomUnit(PhiloxStream& stream) {
  // A uniform z in [-1, 1] with a uniform azimuth gives points uniform on the sphere, since each
  // band of equal height has equal area.
  const double z = 2.0 * stream() - 1.0, phi = 2.0 * std::numbers::pi * stream();
  const double s = std::sqrt(1.0 - z * z);
  return {s * std::cos(phi), s * std::sin(phi), z};
}

// The direction at angle θ to -n (coming onto a surface with outward normal
// n = +z from outside) or to +n (from inside).
Vec3 AtIncidence(double theta, bool fromInside) {
  return {std::sin(theta), 0.0, fromInside ? std::cos(theta) : -std::cos(theta)};
}
constexpr Vec3 Up{0.0, 0.0, 1.0};

// The textbook sine and tangent forms, a different formula from the
// engine's cosine one.
double TextbookReflectance(double theta, double ratio) {
  // Snell's law with ratio = n2 / n1 gives the transmitted angle. At theta = 0 both quotients
  // would be 0 / 0, so callers pass only angles above 0, the smallest being 0.05 of the critical
  // angle.
  const double t = std::asin(std::sin(theta) / ratio);
  const double rs = std::pow(std::sin(theta - t) / std::sin(theta + t), 2);
  const double rp = std::pow(std::tan(theta - t) / std::tan(theta + t), 2);
  return 0.5 * (rs + rp);
}

// EXPECT_EQ rather than a tolerance: the two functions must agree to the last bit for any
// direction and normal.
TEST(MirrorDirection, IsThePhotonStepsReflectionBitForBit) {
  PhiloxStream stream(Seed, 0, 0);
  for (int i = 0; i < 10000; ++i) {
    const Vec3 d = RandomUnit(stream), n = RandomUnit(stream);
    EXPECT_EQ(MirrorDirection(d, n), ReflectDirection(d, n));
  }
}

// For m = 1.5 this is (0.5 / 2.5)² = 0.04. The bound is 4 ulps relative to that value.
TEST(FresnelReflectance, AtNormalIncidenceIsTheSquaredIndexContrast) {
  for (const double m : Indices) {
    const double expected = std::pow((m - 1.0) / (m + 1.0), 2);
    EXPECT_NEAR(FresnelReflectance(1.0, m), expected, 4 * Ulp * expected) << m;
  }
}

TEST(FresnelReflectance, MatchesTheSineAndTangentFormsBelowTheCriticalAngle) {
  for (const double m : Indices) {
    // Only a ratio below 1 has a critical angle. Otherwise the angles run up to 0.99 of π / 2,
    // short of grazing.
    const double critical = m < 1.0 ? std::asin(m) : std::numbers::pi / 2;
    for (const double share : {0.05, 0.3, 0.6, 0.9, 0.99}) {
      const double theta = share * critical;
      EXPECT_NEAR(FresnelReflectance(std::cos(theta), m), TextbookReflectance(theta, m), 1e-13) << m << " " << theta;
    }
  }
}

TEST(FresnelReflectance, TendsToOneAtGrazingIncidenceAndIsOnePastTheCriticalAngle) {
  for (const double m : Indices) {
    // A cosine of 0 is grazing incidence, where the reflectance is exactly 1 whatever the ratio.
    EXPECT_EQ(FresnelReflectance(0.0, m), 1.0) << m;
    EXPECT_GT(FresnelReflectance(1e-9, m), 1.0 - 1e-7) << m;
    // For m > 1, the reflectance falls as the angle moves away from grazing, so a larger cosine
    // must reflect less.
    if (m > 1) {  // else both are past the critical angle
      EXPECT_LT(FresnelReflectance(1e-3, m), FresnelReflectance(1e-9, m)) << m;
    }
  }
  // asin(2 / 3) ≈ 0.7297 rad. Just short of it the reflectance lies between 0.99 and 1, and just
  // beyond it every angle reflects exactly 1.
  const double glassToAir = 1.0 / 1.5, critical = std::asin(glassToAir);
  EXPECT_LT(FresnelReflectance(std::cos(critical * (1 - 1e-6)), glassToAir), 1.0);
  EXPECT_GT(FresnelReflectance(std::cos(critical * (1 - 1e-6)), glassToAir), 0.99);
  for (const double theta : {critical * (1 + 1e-9), 0.8, 1.2, 1.5})
    EXPECT_EQ(FresnelReflectance(std::cos(theta), glassToAir), 1.0) << theta;
  // With equal indices nothing is reflected at any angle.
  EXPECT_EQ(FresnelReflectance(0.3, 1.0), 0.0);
}

TEST(CrossSurface, PastTheCriticalAngleNeverRefracts) {
  const Vec3 d = AtIncidence(0.8, true);  // inside glass, beyond asin(1 / 1.5) = 0.7297
  // Past the critical angle, no fraction leads to refraction, even one close to 1, and the
  // reflected direction is the mirror one.
  for (const double fraction : {0.0, 0.5, 0.999999}) {
    const Crossing crossing = CrossSurface(d, Up, 1.5, fraction);
    EXPECT_FALSE(crossing.refracted);
    EXPECT_EQ(crossing.direction, MirrorDirection(d, Up));
  }
}

TEST(CrossSurface, RefractsByTheLawOfSinesOnEitherSideKeepingUnitLength) {
  PhiloxStream stream(Seed, 1, 0);
  for (const double m : Indices) {
    int refracted = 0;
    for (int i = 0; i < 2000; ++i) {
      const Vec3 d = RandomUnit(stream), n = RandomUnit(stream);
      // Against n the ratio is m, and along n it is 1 / m. So m is the index on the far side of n
      // over the index on n's own side.
      const bool entering = Dot(d, n) < 0;
      const Crossing crossing = CrossSurface(d, n, m, 1.0);  // a fraction of 1: refracted wherever it can be
      if (!crossing.refracted) {
        // Snell gives sin θt = sin θ / ratio, so refusing to refract is allowed only where that
        // would reach 1. The 1e-12 margin admits rounding at the boundary.
        const double sine = Length(Cross(d, n)), ratio = entering ? m : 1 / m;
        EXPECT_GE(sine, ratio * (1 - 1e-12)) << "only past the critical angle";
        continue;
      }
      ++refracted;
      const Vec3& t = crossing.direction;
      EXPECT_NEAR(Length(t), 1.0, 4 * Ulp);
      const double ratio = entering ? m : 1 / m;
      // |d × n| and |t × n| are the sines of incidence and refraction, so this is Snell's law in
      // vector form.
      EXPECT_NEAR(Length(Cross(d, n)), ratio * Length(Cross(t, n)), 1e-14);
      // d × n is normal to the plane of incidence, so t must have no part along it.
      EXPECT_NEAR(Dot(t, Unit(Cross(d, n))), 0.0, 1e-14) << "in the plane of incidence";
      EXPECT_EQ(Dot(t, n) > 0, Dot(d, n) > 0) << "through the surface";
    }
    // More than half of the 2000 random crossings must refract for each ratio.
    EXPECT_GT(refracted, 1000) << m;
  }
}

TEST(CrossSurface, ReflectsWhenTheFractionIsBelowTheReflectance) {
  for (const double m : Indices) {
    const Vec3 d = AtIncidence(0.5, false);
    const double r = FresnelReflectance(std::cos(0.5), m);
    // A crossing reflects when the fraction is below the reflectance. The double just below r
    // reflects, r itself refracts, and a fraction of 0 gives the mirror direction.
    EXPECT_FALSE(CrossSurface(d, Up, m, std::nextafter(r, 0.0)).refracted) << m;
    EXPECT_TRUE(CrossSurface(d, Up, m, r).refracted) << m;
    EXPECT_EQ(CrossSurface(d, Up, m, 0.0).direction, MirrorDirection(d, Up));
  }
}

TEST(CrossSurface, WithoutAnIndexStepPassesTheDirectionUnchanged) {
  PhiloxStream stream(Seed, 2, 0);
  for (int i = 0; i < 100; ++i) {
    const Vec3 d = RandomUnit(stream), n = RandomUnit(stream);
    // With a ratio of 1 the reflectance is 0, so even a fraction of 0 is not below it, and the
    // photon passes straight through, bit for bit.
    const Crossing crossing = CrossSurface(d, n, 1.0, 0.0);
    EXPECT_TRUE(crossing.refracted);
    EXPECT_EQ(crossing.direction, d);
  }
}

// Tangent, nearly tangent and normal incidence, including a cosine that
// rounding puts past 1, never give a NaN.
TEST(CrossSurface, StaysFiniteAtGrazingAndNormalIncidence) {
  // A direction two ulps longer than unit makes its cosine with Up round past 1. The tiny z values
  // put a photon at or next to tangent from either side.
  const double longer = 1.0 + 2 * Ulp;
  const std::vector<Vec3> directions{{1.0, 0.0, 0.0},    {1.0, 0.0, -1e-300}, {1.0, 0.0, 1e-300},  {1.0, 0.0, 1e-17},
                                     {1.0, 0.0, -1e-17}, {0.0, 0.0, longer},  {0.0, 0.0, -longer}, {1e-9, 0.0, -1.0}};
  for (const double m : Indices)
    for (const Vec3& d : directions)
      for (const double fraction : {0.0, 0.5, 0.9999999}) {
        const Crossing crossing = CrossSurface(d, Up, m, fraction);
        EXPECT_TRUE(IsFinite(crossing.direction)) << m << " " << d.x << " " << d.z;
        // The result has unit length within 1e-15 even when the input is slightly longer than
        // unit.
        EXPECT_NEAR(Length(crossing.direction), 1.0, 1e-15);
      }
}

TEST(LambertianDirection, IsCosineWeightedAboutTheOutwardNormal) {
  PhiloxStream stream(Seed, 3, 0);
  constexpr int Draws = 200000;
  double cosineSum = 0, squareSum = 0, tangentSum = 0;
  for (int i = 0; i < Draws; ++i) {
    const Vec3 n = RandomUnit(stream);
    // The polar draw is taken first and the azimuth draw second, both from the same stream.
    const double polar = stream();
    const Vec3 d = LambertianDirection(n, polar, stream());
    const double cosine = Dot(d, n);
    ASSERT_GT(cosine, 0.0);
    EXPECT_NEAR(Length(d), 1.0, 4 * Ulp);
    cosineSum += cosine;
    squareSum += cosine * cosine;
    // n × (0.6, 0, 0.8) lies in the tangent plane. Its projection averages 0 when no azimuth is
    // preferred.
    tangentSum += Dot(d, Unit(Cross(n, {0.6, 0.0, 0.8})));
  }
  // Cosine-weighted: <cos> = 2/3 (sd 0.236), <cos²> = 1/2 (sd 0.289), no
  // preferred azimuth; bounds of 5 standard errors.
  const double error = 1 / std::sqrt(static_cast<double>(Draws));
  // For a density of 2μ on [0, 1]: ⟨μ⟩ = 2/3 with sd √(1/2 − 4/9) = 0.236, and ⟨μ⁴⟩ = 1/3, which
  // gives sd √(1/3 − 1/4) = 0.289 for μ². A tangent component has ⟨(d·u)²⟩ = (1 − 1/2) / 2 = 1/4,
  // so its sd is 0.5.
  EXPECT_NEAR(cosineSum / Draws, 2.0 / 3.0, 5 * 0.236 * error);
  EXPECT_NEAR(squareSum / Draws, 0.5, 5 * 0.289 * error);
  EXPECT_NEAR(tangentSum / Draws, 0.0, 5 * 0.5 * error);
}

TEST(LambertianDirection, StaysUnitAboutAxisNormalsOfBothSigns) {
  // These are normals along the axes with both signs plus one tilted normal. The polar draws hit
  // both ends of its range and its middle.
  for (const Vec3& n : std::vector<Vec3>{{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6, 0, -0.8}})
    for (const double polar : {0.0, 0.5, 1.0 - Ulp}) {
      const Vec3 d = LambertianDirection(n, polar, 0.3);
      EXPECT_NEAR(Length(d), 1.0, 4 * Ulp);
      // The drawn direction must point strictly to the normal's side, even at the ends of the
      // polar range.
      EXPECT_GT(Dot(d, n), 0.0);
    }
}

}  // namespace
}  // namespace photonsim
