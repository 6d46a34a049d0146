// The grid of spheres finds every pair within its side, whatever the box,
// the coarsening and centres outside the box.
#include "simulation/medium/sphere_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "simulation/medium/philox_stream.h"

namespace photonsim {
namespace {

// One configuration of the neighbour test: side is the cell side asked for, and points is the
// number of centres drawn.
struct GridCase {
  const char* what;
  double side;
  int points;
  double spread;  // centres uniform in [-spread, 10 + spread] along each axis of the box [0, 10]
};

TEST(SphereGrid, VisitsEveryPairNearerThanItsSide) {
  const GridCase cases[] = {
      {"fine cells", 1.0, 2000, 0.0},
      {"coarsened: more cells than the points allow", 0.01, 300, 0.0},
      {"centres outside the box", 1.5, 1500, 4.0},
      {"a side wider than the box", 30.0, 200, 1.0},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The points count selects the stream, so each case draws its own centres, and the same ones
    // on every run.
    PhiloxStream stream(7, static_cast<std::uint64_t>(c.points), 0);
    std::vector<std::array<double, 3>> centres(static_cast<std::size_t>(c.points));
    for (auto& centre : centres) {
      for (double& coordinate : centre) coordinate = -c.spread + (10 + 2 * c.spread) * stream();
    }
    // The last argument is the number of items to be held. With 300 points, a side of 0.01 is
    // coarsened, so Side() may exceed the side asked for but not fall below it.
    SphereGrid grid({0, 0, 0}, {10, 10, 10}, c.side, centres.size());
    EXPECT_GE(grid.Side(), c.side);
    std::set<std::pair<int, int>> visited;
    // Each centre visits its neighbours before it is inserted. It therefore never meets itself,
    // and each pair is recorded once, as (later, earlier), which is the order the check below
    // looks up.
    for (int i = 0; i < c.points; ++i) {
      const auto& p = centres[static_cast<std::size_t>(i)];
      grid.VisitNeighbours(p[0], p[1], p[2], [&](const SphereGrid::Entry& entry) {
        EXPECT_EQ(entry.x, centres[static_cast<std::size_t>(entry.item)][0]);
        visited.insert({i, entry.item});
        return true;
      });
      grid.Insert(i, p[0], p[1], p[2], 0.0);
    }
    for (int i = 0; i < c.points; ++i) {
      for (int j = 0; j < i; ++j) {
        const auto& a = centres[static_cast<std::size_t>(i)];
        const auto& b = centres[static_cast<std::size_t>(j)];
        const double distance = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        // Only pairs within the grid's actual side must have been seen; pairs farther apart may be
        // visited or not.
        if (distance <= grid.Side()) {
          ASSERT_TRUE(visited.count({i, j})) << i << " and " << j << " " << distance;
        }
      }
    }
  }
}

TEST(SphereGrid, StopsWhenTheVisitSaysSo) {
  SphereGrid grid({0, 0, 0}, {10, 10, 10}, 2.0, 10);
  for (int i = 0; i < 10; ++i) grid.Insert(i, 5, 5, 5, 1.0);
  int visits = 0;
  // Ten items share one point. The visitor returns false on its third call, since 3 < 3 fails, so
  // the visit ends there and reports false.
  EXPECT_FALSE(grid.VisitNeighbours(5, 5, 5, [&](const SphereGrid::Entry&) { return ++visits < 3; }));
  EXPECT_EQ(visits, 3);
}

}  // namespace
}  // namespace photonsim
