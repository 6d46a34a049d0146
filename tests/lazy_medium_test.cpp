// The lazy medium against the same medium placed whole: its search, its
// centres, and the law they follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "simulation/medium/lazy_medium.h"
#include "simulation/path/media_source.h"
#include "simulation/path/photon_step.h"
#include "tests/kolmogorov_smirnov.h"

namespace photonsim {
namespace {

// The same seed goes to every LazyMedium and every PlaceLazyMedium call below, so for a given path
// the lazily drawn spheres and the whole medium's spheres come from the same draws.
constexpr std::uint64_t Seed = 20261217;

// Every other field keeps its default; the direction (0, 0, 1) has unit length, which
// LazyMediumFault takes, so each of these media can be built lazily.
Parameters MediumOf(std::int64_t scatterers, double radius, double lx, double ly, double l) {
  Parameters parameters;
  parameters.scatterers = scatterers;
  parameters.radius = radius;
  parameters.cavity = {lx, ly, l};
  parameters.direction = {0, 0, 1};
  return parameters;
}

struct Case {
  const char* name;
  Parameters parameters;
};

// The cases vary the density, use a box thin along z, set spheres of radius 30 against a box of
// 100, and put many small spheres in an uneven box, so searches cross many cells or meet spheres
// reaching over cell borders.
const Case Media[] = {
    {"defaults", MediumOf(4000, 2.5, 100, 100, 100)},
    {"dense", MediumOf(3000, 2.5, 40, 40, 40)},
    {"thin slab", MediumOf(2000, 1, 200, 200, 10)},
    {"spheres wider than the box's cells", MediumOf(60, 30, 100, 100, 100)},
    {"small spheres in a long box", MediumOf(8000, 0.1, 50, 80, 30)},
};

// A ray from a point in the box, or on one of its faces, along a direction
// of unit length, or of another length, which the lists do not cover.
struct Ray {
  Vec3 p;
  Vec3 d;
};

// The kind picks variants by its residues. kind % 5 of 1 starts the ray on the face z = 0, and 2
// starts it on the face x = lx. kind % 7 of 3 doubles the direction's length, and 5 halves it.
// kind % 11 of 4 replaces the direction by ±z, + for an even kind, which overrides the scale. For
// kind 15 that gives an interior start and the direction (0, 0, -1). Normal components, once
// normalised, give a direction uniform over the sphere.
Ray RandomRay(std::mt19937_64& random, const Cavity& cavity, int kind) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal;
  Vec3 p{unit(random) * cavity.lx, unit(random) * cavity.ly, unit(random) * cavity.l};
  if (kind % 5 == 1) p.z = 0.0;
  if (kind % 5 == 2) p.x = cavity.lx;
  Vec3 d{normal(random), normal(random), normal(random)};
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const double scale = kind % 7 == 3 ? 2.0 : kind % 7 == 5 ? 0.5 : 1.0;
  d = {scale * d.x / length, scale * d.y / length, scale * d.z / length};
  if (kind % 11 == 4) d = {0.0, 0.0, kind % 2 == 0 ? 1.0 : -1.0};
  return {p, d};
}

// Returns the smallest positive t at which the ray meets one of the six face planes, in units of
// the direction's length, so a direction of length 2 gives half the distance travelled. A zero
// component yields t = -1 and is skipped. A start on a face gives t = 0 there, which t > 0
// excludes. With no plane ahead, NoHitDistance is returned.
double NearestWall(const Cavity& cavity, const Ray& ray) {
  const double p[] = {ray.p.x, ray.p.y, ray.p.z}, d[] = {ray.d.x, ray.d.y, ray.d.z};
  const double size[] = {cavity.lx, cavity.ly, cavity.l};
  double nearest = NoHitDistance;
  for (int axis = 0; axis < 3; ++axis) {
    for (const double plane : {0.0, size[axis]}) {
      const double t = d[axis] == 0 ? -1.0 : (plane - p[axis]) / d[axis];
      if (t > 0 && t < nearest) nearest = t;
    }
  }
  return nearest;
}

TEST(LazyMedium, FindsWhatTestingEverySphereOfTheWholeMediumFinds) {
  for (const Case& medium : Media) {
    SCOPED_TRACE(medium.name);
    // One LazyMedium serves both paths, so Reset must switch it to the other path's spheres, or
    // the comparison with the second whole medium fails.
    LazyMedium lazy(medium.parameters, Seed);
    std::mt19937_64 random(7);
    int hits = 0;
    for (std::int64_t path : {0, 977}) {
      Medium whole;
      PlaceLazyMedium(whole, medium.parameters, Seed, path);
      ASSERT_EQ(whole.scatterers, medium.parameters.scatterers);
      lazy.Reset(path);
      for (int kind = 0; kind < 120; ++kind) {
        const Ray ray = RandomRay(random, medium.parameters.cavity, kind);
        // Kinds 0, 6, 12 and so on search without a bound; the rest stop at the nearest wall, so
        // both searches must refuse hits beyond it alike.
        const double bound = kind % 6 == 0 ? NoHitDistance : NearestWall(medium.parameters.cavity, ray);
        const NearestHit expected = FindNearestScatterer(whole.View(), ray.p, ray.d, bound);
        const NearestHit found = lazy.FindNearest(ray.p, ray.d, bound);
        ASSERT_EQ(found.hit, expected.hit) << "ray " << kind;
        // Distances must agree exactly, not within a tolerance: the lazy search has to compute the
        // same root from the same centre.
        ASSERT_EQ(found.distance, expected.distance) << "ray " << kind;
        if (!expected.hit) continue;
        ++hits;
        const MediumView drawn = lazy.View();
        // The two indices number different arrays: found.index is a place among the lazy medium's
        // drawn spheres, expected.index one in the whole medium, so centres are compared by
        // coordinates and OrderOf must map the former to the latter.
        const auto i = static_cast<std::size_t>(found.index), j = static_cast<std::size_t>(expected.index);
        ASSERT_EQ(std::tie(drawn.x[i], drawn.y[i], drawn.z[i]), std::tie(whole.x[j], whole.y[j], whole.z[j]));
        ASSERT_EQ(lazy.OrderOf(found.index), expected.index);
      }
    }
    // Each medium has 240 rays over its two paths; enough of them must hit for the comparisons to
    // mean something.
    EXPECT_GT(hits, 25);
  }
}

TEST(LazyMedium, FindsTheSameSpheresWhateverOrderItsCellsWereDrawnIn) {
  const Parameters& parameters = Media[0].parameters;
  std::mt19937_64 random(11);
  std::vector<Ray> rays;
  for (int kind = 0; kind < 40; ++kind) rays.push_back(RandomRay(random, parameters.cavity, kind));
  // Both media share the seed and path, but the first meets the rays in order and the second in
  // reverse, so their cells are drawn in different orders; each ray must still find the same
  // distance and centre.
  LazyMedium forwards(parameters, Seed), backwards(parameters, Seed);
  forwards.Reset(5);
  backwards.Reset(5);
  std::vector<NearestHit> found(rays.size());
  const auto bound = [&parameters](const Ray& ray) { return NearestWall(parameters.cavity, ray); };
  for (std::size_t k = 0; k < rays.size(); ++k) found[k] = forwards.FindNearest(rays[k].p, rays[k].d, bound(rays[k]));
  // Counts k down from size - 1 to 0; testing k-- > 0 keeps the unsigned index from wrapping below
  // zero.
  for (std::size_t k = rays.size(); k-- > 0;) {
    const NearestHit hit = backwards.FindNearest(rays[k].p, rays[k].d, bound(rays[k]));
    ASSERT_EQ(hit.distance, found[k].distance);
    if (!hit.hit) continue;
    const auto i = static_cast<std::size_t>(hit.index), j = static_cast<std::size_t>(found[k].index);
    EXPECT_EQ(backwards.View().x[i], forwards.View().x[j]);
    EXPECT_EQ(backwards.View().z[i], forwards.View().z[j]);
  }
  // Each search drew only centres of the whole medium.
  Medium whole;
  PlaceLazyMedium(whole, parameters, Seed, 5);
  std::set<std::tuple<double, double, double>> all;
  for (std::int32_t i = 0; i < whole.scatterers; ++i) all.emplace(whole.x[i], whole.y[i], whole.z[i]);
  const MediumView drawn = forwards.View();
  // Every drawn centre must be one of the whole medium's, and the 40 wall-bounded rays must not
  // have drawn all of them.
  for (std::int32_t i = 0; i < drawn.scatterers; ++i) EXPECT_TRUE(all.contains({drawn.x[i], drawn.y[i], drawn.z[i]}));
  EXPECT_LT(drawn.scatterers, whole.scatterers);
}

TEST(LazyMedium, TellsWhetherAPointIsInsideASphereAsTestingEverySphereDoes) {
  const Parameters parameters = MediumOf(3000, 2.5, 40, 40, 40);
  Medium whole;
  PlaceLazyMedium(whole, parameters, Seed, 3);
  LazyMedium lazy(parameters, Seed);
  lazy.Reset(3);
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(0.0, 40.0);
  int inside = 0;
  for (int k = 0; k < 2000; ++k) {
    // Every even k puts the point on the face z = 0, so points on that face are checked as often
    // as points inside.
    const Vec3 point{unit(random), unit(random), k % 2 == 0 ? 0.0 : unit(random)};
    const bool expected = InsideSphere(whole.View(), point);
    ASSERT_EQ(lazy.Inside(point), expected) << k;
    inside += expected;
  }
  // Both outcomes must occur often among the 2000 points, or agreement would prove little.
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, 1900);
}

// Counts in sub-boxes that cut across the cells: multinomial with the
// sub-boxes' volumes, checked by a chi-square.
TEST(LazyMedium, PlacesCentresUniformlyInTheBox) {
  const Parameters parameters = MediumOf(200000, 0.5, 100, 60, 40);
  // 7 × 5 × 3 = 105 sub-boxes, with 200000 / 105 ≈ 1904.8 centres expected in each.
  constexpr int Along[3] = {7, 5, 3};
  constexpr int Boxes = Along[0] * Along[1] * Along[2];
  for (const std::int64_t path : {0, 1}) {
    Medium whole;
    PlaceLazyMedium(whole, parameters, Seed, path);
    ASSERT_EQ(whole.scatterers, 200000);
    std::vector<double> counts(Boxes);
    const double size[3] = {100, 60, 40};
    for (std::int32_t i = 0; i < whole.scatterers; ++i) {
      const double c[3] = {whole.x[i], whole.y[i], whole.z[i]};
      int box = 0;
      for (int axis = 0; axis < 3; ++axis) {
        ASSERT_GE(c[axis], 0.0);
        ASSERT_LE(c[axis], size[axis]);
        // Row-major index (ix · 5 + iy) · 3 + iz; the min puts a coordinate equal to the box's
        // size into the last sub-box. For the centre (100, 0, 20): ix = min(7, 6) = 6, iy = 0, iz
        // = 1, so box 91.
        box = box * Along[axis] + std::min(static_cast<int>(c[axis] / size[axis] * Along[axis]), Along[axis] - 1);
      }
      ++counts[static_cast<std::size_t>(box)];
    }
    const double expected = 200000.0 / Boxes;
    double chiSquare = 0;
    for (const double count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    // 104 degrees of freedom: mean 104, standard deviation 14.4; this
    // bound is passed but once in about 10^7.
    EXPECT_LT(chiSquare, 104 + 7 * 14.4) << "path " << path;
  }
}

// Compares every pair, taking one square root per centre: 1500 centres take about 2.25 million
// squared distances per medium. A medium of one sphere gives infinity.
std::vector<double> NearestNeighbourDistances(const Medium& medium) {
  std::vector<double> nearest;
  for (std::int32_t i = 0; i < medium.scatterers; ++i) {
    double best = std::numeric_limits<double>::infinity();
    for (std::int32_t j = 0; j < medium.scatterers; ++j) {
      if (j == i) continue;
      const double dx = medium.x[i] - medium.x[j], dy = medium.y[i] - medium.y[j], dz = medium.z[i] - medium.z[j];
      best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    nearest.push_back(std::sqrt(best));
  }
  return nearest;
}

// Short distances are where cells' borders would show: the distances from
// each centre to its nearest neighbour, against eager Philox media's.
TEST(LazyMedium, SpacesCentresAsAUniformProcessDoes) {
  const Parameters parameters = MediumOf(1500, 0.5, 20, 20, 20);
  std::vector<double> lazy, eager;
  // Both sources take the same seed but different generators; each path's medium is placed by one,
  // then by the other, into the same Medium.
  const MediaSource lazyMedia{Generator::Lazy, {}, Seed}, eagerMedia{Generator::Philox, {}, Seed};
  for (std::int64_t path = 0; path < 12; ++path) {
    Medium medium;
    lazyMedia.Place(medium, parameters, path);
    for (const double d : NearestNeighbourDistances(medium)) lazy.push_back(d);
    eagerMedia.Place(medium, parameters, path);
    for (const double d : NearestNeighbourDistances(medium)) eager.push_back(d);
  }
  // 12 paths of 1500 centres give 18000 distances each; the bound for 9000 is 1.95 / √9000 ≈
  // 0.0206, and the test allows 1.3 times that, about 0.0267.
  std::sort(eager.begin(), eager.end());
  // The empirical distribution function of the eager distances: the share of them at most x,
  // counted by upper_bound on the sorted sample.
  const auto eagerCdf = [&eager](double x) {
    return static_cast<double>(std::upper_bound(eager.begin(), eager.end(), x) - eager.begin()) /
           static_cast<double>(eager.size());
  };
  // Two samples of n each: the one-sample bound for n / 2.
  EXPECT_LT(KolmogorovDistance(lazy, eagerCdf), KolmogorovBound(lazy.size() / 2) * 1.3);
}

TEST(LazyMedium, DrawsOnlyTheCellsNearThePhotonOfAHugeMedium) {
  // 10^9 spheres at the defaults' density.
  const Parameters parameters = MediumOf(1000000000, 2.5, 6300, 6300, 6300);
  LazyMedium lazy(parameters, Seed);
  // 2^depth from the layout; each path must draw fewer than a ten-thousandth of that many cells.
  const double cells = std::ldexp(1.0, lazy.Layout().depth);
  std::int64_t scatterings = 0;
  for (std::int64_t path = 0; path < 20; ++path) {
    lazy.Reset(path);
    Photon photon = Photon::Entering(parameters.cavity, {0, 0, 1});
    FlightHistogram histogram{};
    // Each path runs at most 300 steps or until the photon is done, and CellsDrawn is checked
    // after each path's Reset and walk.
    for (int steps = 0; steps < 300 && !photon.done; ++steps) PhotonStep(lazy, photon, histogram);
    scatterings += photon.scatterings;
    EXPECT_LT(static_cast<double>(lazy.CellsDrawn()), 1e-4 * cells) << "path " << path;
  }
  // Some 9 a path, as at the defaults.
  EXPECT_GT(scatterings, 80);
}

TEST(LazyMedium, RefusesAMediumTooDenseForItsCells) {
  // The defaults pass and a negative count is refused, before the dense case is checked for its
  // field and its reason.
  EXPECT_TRUE(LazyMediumFault(MediumOf(4000, 2.5, 100, 100, 100)) == std::nullopt);
  EXPECT_TRUE(LazyMediumFault(MediumOf(-1, 2.5, 100, 100, 100)).has_value());
  // 2·10^9 spheres of radius 2.5 in 10³: cells at least a radius wide, 8
  // of them, hold 2.5·10^8 each.
  const Parameters dense = MediumOf(2000000000, 2.5, 10, 10, 10);
  const std::optional<ParameterFault> fault = LazyMediumFault(dense);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->field, ParameterField::Scatterers);
  EXPECT_NE(fault->reason.find("dense"), std::string::npos) << fault->reason;
  // The constructor refuses the same medium by throwing SimulationError.
  EXPECT_THROW(LazyMedium(dense, Seed), SimulationError);
}

// Longer than unit length the formula's hits lie ever farther from the ray;
// diffuse light draws directions of its own.
TEST(LazyMedium, TakesOnlyADirectionOfAtMostUnitLength) {
  Parameters parameters = MediumOf(4000, 2.5, 100, 100, 100);
  // (0.3, 0, 0.9) has length √0.9 ≈ 0.949 and is taken. Three components of 0.57736 give a squared
  // length of about 1.0000337, above one, so that direction is refused. Three components of
  // 0.5773502691896258 give unit length within rounding.
  const struct {
    Vec3 direction;
    bool taken;
  } cases[] = {{{0, 0, 1}, true},
               {{0.6, 0, 0.8}, true},
               {{0.5773502691896258, 0.5773502691896258, 0.5773502691896258}, true},
               {{0.3, 0, 0.9}, true},
               {{0, 0, 2}, false},
               {{0.57736, 0.57736, 0.57736}, false}};
  for (const auto& c : cases) {
    parameters.direction = c.direction;
    const std::optional<ParameterFault> fault = LazyMediumFault(parameters);
    EXPECT_EQ(!fault.has_value(), c.taken) << c.direction.x << " " << c.direction.z;
    if (fault) {
      EXPECT_EQ(fault->field, ParameterField::Direction);
    }
  }
  // The direction left over from the loop is the refused 0.57736 one, yet with a Lambertian source
  // the same parameters pass.
  parameters.source.kind = SourceKind::Lambertian;
  EXPECT_FALSE(LazyMediumFault(parameters).has_value());
}

}  // namespace
}  // namespace photonsim
