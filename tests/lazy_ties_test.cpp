// Two spheres of a lazy medium hit at exactly the same distance: its search
// gives the one of the lower key, as testing every sphere in key order does,
// whichever of the two it meets first. (The searches of a medium placed whole
// keep the lowest index; the grid's tests show it.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/nearest_scatterer.h"

namespace photonsim {
namespace {

Parameters OverlappingSpheres() {
  Parameters parameters;
  parameters.scatterers = 300;
  parameters.radius = 3;
  parameters.cavity = {30, 30, 30};
  parameters.direction = {0, 0, 1};
  return parameters;
}

Vec3 Along(const Vec3& p, double t, const Vec3& d) { return {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z}; }
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Unit(const Vec3& v) {
  const double length = std::sqrt(Dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rays into the circle where two overlapping spheres' surfaces meet, from
// outside both, across it towards its axis: the formula's two roots come out
// equal for some of them, bit for bit. Those that no third sphere comes
// before are kept, each with the two spheres' places in key order.
struct Tie {
  Vec3 p, d;
  double distance;
  std::int32_t lower, higher;
};

std::vector<Tie> TiesIn(const Medium& whole, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double rr = whole.radius * whole.radius;
  std::vector<Tie> ties;
  for (std::int32_t i = 0; i < whole.scatterers; ++i) {
    for (std::int32_t j = i + 1; j < whole.scatterers; ++j) {
      const Vec3 ci{whole.x[i], whole.y[i], whole.z[i]}, cj{whole.x[j], whole.y[j], whole.z[j]};
      const Vec3 apart = Minus(cj, ci);
      const double gap = std::sqrt(Dot(apart, apart));
      if (gap < 0.5 || gap > 1.5 * whole.radius) continue;
      const Vec3 axis = Unit(apart);
      const Vec3 across = Unit(Cross(axis, std::fabs(axis.x) < 0.5 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
      const Vec3 third = Cross(axis, across);
      const double ring = std::sqrt(rr - gap * gap / 4);
      for (int attempt = 0; attempt < 4; ++attempt) {
        const double angle = 2 * std::numbers::pi * unit(random);
        const Vec3 out = Along(Along({}, std::cos(angle), across), std::sin(angle), third);
        const Vec3 meeting = Along(Along(ci, 0.5, apart), ring, out);
        // Inwards, tilted along the axis by less than the ring's edge allows.
        const double tilt = (unit(random) - 0.5) * ring / gap;
        const Vec3 d = Unit(Along({-out.x, -out.y, -out.z}, tilt, axis));
        const Vec3 p = Along(meeting, -(0.5 + 2 * unit(random)), d);
        if (p.x < 0 || p.x > 30 || p.y < 0 || p.y > 30 || p.z < 0 || p.z > 30) continue;
        double ti = 0.0, tj = 0.0;
        if (!ScattererRoot(p, d, ci.x, ci.y, ci.z, rr, ti) || !ScattererRoot(p, d, cj.x, cj.y, cj.z, rr, tj)) continue;
        if (ti != tj || FindNearestScatterer(whole.View(), p, d, NoHitDistance).distance != ti) continue;
        ties.push_back({p, d, ti, i, j});
      }
    }
  }
  return ties;
}

TEST(LazyTies, AnExactTieGoesToTheLowerKey) {
  const Parameters parameters = OverlappingSpheres();
  constexpr std::uint64_t Seed = 41;
  LazyMedium lazy(parameters, Seed);
  std::mt19937_64 random(5);
  std::size_t tested = 0;
  for (const std::int64_t path : {0, 1}) {
    Medium whole;
    PlaceLazyMedium(whole, parameters, Seed, path);
    for (const Tie& tie : TiesIn(whole, random)) {
      lazy.Reset(path);
      const NearestHit found = lazy.FindNearest(tie.p, tie.d, NoHitDistance);
      ASSERT_TRUE(found.hit);
      ASSERT_EQ(found.distance, tie.distance);
      ASSERT_EQ(lazy.OrderOf(found.index), tie.lower) << "tied with " << tie.higher << ", path " << path;
      ++tested;
    }
  }
  EXPECT_GT(tested, 20u);
}

}  // namespace
}  // namespace photonsim
