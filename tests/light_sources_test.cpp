// Where and how photons enter: the pencil as designed, the beams' and the
// diffuse light's entry points against their profiles, the entry's draws and
// the flat cut of a sphere at the face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/medium/random_source.h"
#include "simulation/path/media_source.h"
#include "simulation/path/path_tracer.h"
#include "simulation/path/source.h"
#include "tests/kolmogorov_smirnov.h"

namespace photonsim {
namespace {

constexpr std::int64_t Photons = 20000;
constexpr double BeamRadius = 10.0;

Parameters EmptyBox(SourceKind kind) {
  Parameters parameters{.scatterers = 0, .radius = 1, .cavity = {100, 80, 50}, .direction = {0, 0, 1}};
  parameters.source = {kind, 40.0, 30.0, BeamRadius};
  return parameters;
}

// The squared distances of the entry points from the entry point, over W^2.
std::vector<double> SquaredRadii(const Parameters& parameters) {
  const MediaSource media{Generator::Philox, {}, 7};
  std::vector<double> radii;
  for (std::int64_t path = 0; path < Photons; ++path) {
    const Photon photon = EnteringPhoton(parameters, media.Entry(parameters, path));
    const double dx = photon.position.x - 40.0, dy = photon.position.y - 30.0;
    radii.push_back((dx * dx + dy * dy) / (BeamRadius * BeamRadius));
  }
  return radii;
}

double Mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

TEST(Sources, ThePencilAtTheCentreEntersAsThePhotonOfTheDesign) {
  const Parameters parameters{.scatterers = 10, .radius = 2, .cavity = {30, 70, 10}, .direction = {0.1, 0.2, 1}};
  const Photon designed = Photon::Entering(parameters.cavity, parameters.direction);
  const Photon entering = EnteringPhoton(parameters, MediaSource{}.Entry(parameters, 5));
  EXPECT_EQ(entering.position, designed.position);
  EXPECT_EQ(entering.direction, designed.direction);
  EXPECT_EQ(EntryDrawCount(SourceKind::Pencil), 0);
  EXPECT_EQ(RandomSource::AtPath(9, 10, 0), RandomSource::AtPath(9, 10));
}

TEST(Sources, ThePencilEntersAtItsEntryPoint) {
  Parameters parameters = EmptyBox(SourceKind::Pencil);
  const Photon photon = EnteringPhoton(parameters, {});
  EXPECT_EQ(photon.position, (Vec3{40.0, 30.0, 0.0}));
  parameters.source.entryY.reset();
  EXPECT_EQ(EnteringPhoton(parameters, {}).position, (Vec3{40.0, 40.0, 0.0}));
}

// Uniform over the disc: r^2 / W^2 is uniform on [0, 1].
TEST(Sources, DiscEntryPointsAreUniformOverTheDisc) {
  const std::vector<double> radii = SquaredRadii(EmptyBox(SourceKind::Disc));
  EXPECT_NEAR(Mean(radii), 0.5, 4 * std::sqrt(1.0 / 12 / Photons));
  EXPECT_LT(KolmogorovDistance(radii, [](double s) { return s; }), KolmogorovBound(radii.size()));
}

// Intensity exp(-2 r^2 / W^2) cut at 2 W: s = r^2 / W^2 has the distribution
// (1 - exp(-2 s)) / (1 - exp(-8)) on [0, 4], and the mean
// (1 - 9 exp(-8)) / (2 (1 - exp(-8))).
TEST(Sources, GaussianEntryPointsFollowTheTruncatedProfile) {
  const std::vector<double> radii = SquaredRadii(EmptyBox(SourceKind::Gaussian));
  const double held = 1 - std::exp(-8.0);
  EXPECT_NEAR(Mean(radii), (1 - 9 * std::exp(-8.0)) / (2 * held), 4 * 0.5 / std::sqrt(Photons));
  EXPECT_LE(*std::max_element(radii.begin(), radii.end()), 4.0);
  EXPECT_LT(KolmogorovDistance(radii, [held](double s) { return (1 - std::exp(-2 * s)) / held; }),
            KolmogorovBound(radii.size()));
}

// Uniform over the face, and the share with cos θ below c is c^2.
TEST(Sources, LambertianLightCoversTheFaceWithCosineWeightedDirections) {
  const Parameters parameters = EmptyBox(SourceKind::Lambertian);
  const MediaSource media{Generator::Philox, {}, 3};
  std::vector<double> x, cosines;
  for (std::int64_t path = 0; path < Photons; ++path) {
    const Photon photon = EnteringPhoton(parameters, media.Entry(parameters, path));
    x.push_back(photon.position.x / parameters.cavity.lx);
    cosines.push_back(photon.direction.z);
    EXPECT_NEAR(Dot(photon.direction, photon.direction), 1.0, 1e-15);
  }
  EXPECT_LT(KolmogorovDistance(x, [](double u) { return u; }), KolmogorovBound(x.size()));
  EXPECT_LT(KolmogorovDistance(cosines, [](double c) { return c * c; }), KolmogorovBound(cosines.size()));
}

// With the lcg each path's photon takes the draws after its medium: the
// window's one stream, a medium and an entry after another.
TEST(Sources, TheLcgDrawsEachEntryAfterItsMediumInOneStream) {
  Parameters parameters = EmptyBox(SourceKind::Disc);
  parameters.scatterers = 5;
  RandomSource stream;
  for (std::int64_t path = 0; path < 4; ++path) {
    EXPECT_EQ(RandomSource::AtPath(static_cast<std::uint64_t>(path), 5, 2), stream);
    stream.Advance(3 * 5);
    const EntryDraws draws = MediaSource{}.Entry(parameters, path);
    EXPECT_EQ(draws[0], stream.Next());
    EXPECT_EQ(draws[1], stream.Next());
  }
}

// A fifth of the face under spheres at z = 0: every photon that enters inside one
// is reflected off its flat cut at once, and no other photon leaves at 0.
TEST(Sources, APhotonEnteringInsideASphereLeavesAtOnceThroughTheFace) {
  Parameters parameters{.scatterers = 100, .radius = 4, .cavity = {40, 40, 40}, .direction = {0, 0, 1}};
  parameters.source.kind = SourceKind::Lambertian;
  parameters.absorption.sphereReflectivity = 0.5;
  const MediaSource media{Generator::Philox, {}, 11};
  PathTracer tracer(parameters, SearchMethod::Grid, media);
  Medium medium;
  int cut = 0;
  for (std::int64_t path = 0; path < 300; ++path) {
    const PathRecord record = tracer.Trace(path);
    media.Place(medium, parameters, path);
    const Photon photon = EnteringPhoton(parameters, media.Entry(parameters, path));
    const bool inside = InsideSphere(medium.View(), photon.position);
    ASSERT_EQ(record.length == 0.0, inside) << path;
    if (!inside) continue;
    ++cut;
    ASSERT_EQ(record.exits.size(), 1u);
    EXPECT_EQ(record.exits[0].face, Face::Incident);
    EXPECT_EQ(record.exits[0].scatterings, 1);
    EXPECT_EQ(record.exits[0].direction.z, -photon.direction.z);
    EXPECT_EQ(record.reflected, 0.5);
    EXPECT_EQ(record.absorbed, 0.5);
  }
  EXPECT_GT(cut, 10);
}

}  // namespace
}  // namespace photonsim
