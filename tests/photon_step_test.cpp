#include "simulation/path/photon_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "simulation/medium/nearest_scatterer.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/state/set_up.h"

namespace photonsim {

void PrintTo(const Vec3& v, std::ostream* out) { *out << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }

namespace {

// A cavity with the photon at the centre of its incident face, heading along
// `direction`, among the given scatterers.
SimulationState Medium(const Vec3& direction, const std::vector<Vec3>& centres = {}, double radius = 2.5,
                       const Vec3& size = {100, 100, 100}) {
  SimulationState state;
  state.CavityLx = size.x;
  state.CavityLy = size.y;
  state.CavityL = size.z;
  state.ScattererRadius = radius;
  state.PosX = size.x / 2;
  state.PosY = size.y / 2;
  state.DirX = direction.x;
  state.DirY = direction.y;
  state.DirZ = direction.z;
  for (const Vec3& c : centres) {
    state.ScatX.push_back(c.x);
    state.ScatY.push_back(c.y);
    state.ScatZ.push_back(c.z);
  }
  state.ScattererCount = static_cast<std::int32_t>(centres.size());
  return state;
}

Vec3 PhotonPosition(const SimulationState& state) { return PhotonOf(state).position; }
Vec3 PhotonDirection(const SimulationState& state) { return PhotonOf(state).direction; }

NearestHit Nearest(const SimulationState& state, double bound) {
  return FindNearestScatterer(MediumOf(state), PhotonPosition(state), PhotonDirection(state), bound);
}

std::string FailureOf(SimulationState& state) {
  try {
    PhotonStep(state);
  } catch (const SimulationError& error) {
    return error.what();
  }
  return "no failure";
}

double HistogramTotal(const SimulationState& state) {
  double total = 0;
  for (const double count : state.FlightHistogram) total += count;
  return total;
}

TEST(PlaneDistance, ParallelRaysGiveMinusOneAndThePlaneThroughThePointZero) {
  const Vec3 x{1, 0, 0}, z{0, 0, 1};
  EXPECT_EQ(PlaneDistance(x, 0, {0, 0, 1}, {50, 50, 0}), -1.0);
  EXPECT_EQ(PlaneDistance(z, 0, {0, 0, 1}, {50, 50, 0}), 0.0);
  EXPECT_EQ(PlaneDistance(z, 100, {0, 0, 1}, {50, 50, 0}), 100.0);
  EXPECT_EQ(PlaneDistance(z, 100, {0, 0, 2}, {50, 50, 0}), 50.0);
  EXPECT_EQ(PlaneDistance(x, 0, {-0.5, 0, 0}, {50, 50, 0}), 100.0);
  EXPECT_EQ(PlaneDistance(x, 100, {-1, 0, 0}, {50, 50, 0}), -50.0);
}

TEST(ReflectDirection, MirrorsAtTheNormalAndKeepsTheLength) {
  EXPECT_EQ(ReflectDirection({0, 0, 1}, {0, 0, -1}), (Vec3{0, 0, -1}));
  EXPECT_EQ(ReflectDirection({1, 0, 1}, {-1, 0, 0}), (Vec3{-1, 0, 1}));
  EXPECT_EQ(ReflectDirection({0, 3, 4}, {0, 0, 1}), (Vec3{0, 3, -4}));
}

// The computed hit point is never exactly on the sphere; a normal that is not
// rescaled to unit length would change |D| a little at every reflection, and
// the change compounds (|D|² passes 1 within some twenty reflections).
TEST(PhotonStep, KeepsTheEnteredDirectionLengthThroughHundredsOfReflections) {
  // Dense enough that some photons are caught between spheres and reflect
  // without end.
  const ParameterTexts dense{.scatterers = "5000", .lx = "40", .ly = "40", .l = "40"};
  const struct {
    const char* xd;
    const char* zd;
    double lengthSquared;
  } directions[] = {{"0", "1", 1.0}, {"1.8", "2.4", 9.0}};
  constexpr int StepsPerPath = 600;
  for (const auto& entered : directions) {
    SCOPED_TRACE(entered.zd);
    ParameterTexts texts = dense;
    texts.xd = entered.xd;
    texts.zd = entered.zd;
    SimulationState state;
    std::int32_t mostReflections = 0;
    double worst = 0;
    for (int path = 0; path < 6; ++path) {
      SetUpMedium(state, texts);
      state.PathDone = false;
      for (int step = 0; step < StepsPerPath && PhotonStep(state).kind == StepKind::Scattered; ++step) {
        const Vec3 d = PhotonDirection(state);
        worst = std::max(worst, std::fabs(Dot(d, d) - entered.lengthSquared));
      }
      mostReflections = std::max(mostReflections, state.ScatterCount);
    }
    EXPECT_EQ(mostReflections, StepsPerPath);
    EXPECT_LE(worst, 1e-12 * entered.lengthSquared);
  }
}

TEST(FindNearestScatterer, StrictComparisonsDecideEveryBorderCase) {
  const struct {
    const char* what;
    std::vector<Vec3> centres;
    double best;
    bool hit;
    std::int32_t index;
    double distance;
  } cases[] = {
      {"straight ahead", {{50, 50, 10}}, NoHitDistance, true, 0, 7.5},
      {"tangent ray", {{52.5, 50, 10}}, NoHitDistance, false, 0, NoHitDistance},
      {"photon inside", {{50, 50, 1}}, NoHitDistance, false, 0, NoHitDistance},
      {"behind", {{50, 50, -10}}, NoHitDistance, false, 0, NoHitDistance},
      {"root at zero", {{50, 50, 2.5}}, NoHitDistance, false, 0, NoHitDistance},
      {"no nearer than best", {{50, 50, 10}}, 7.5, false, 0, 7.5},
      {"at NoHitDistance", {{50, 50, 10002.5}}, NoHitDistance, false, 0, NoHitDistance},
      {"nearest of three", {{50, 50, 30}, {50, 50, 10.5}, {50, 50, 10}}, NoHitDistance, true, 2, 7.5},
      {"tie, lowest index",
       {{50, 50, 30}, {51, 50, 10}, {49, 50, 10}},
       NoHitDistance,
       true,
       1,
       (20 - std::sqrt(21.0)) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NearestHit found = Nearest(Medium({0, 0, 1}, c.centres), c.best);
    EXPECT_EQ(found.hit, c.hit);
    EXPECT_EQ(found.index, c.index);
    EXPECT_EQ(found.distance, c.distance);
  }
}

// Not even R² is computed without scatterers: a radius whose square
// overflows does not matter.
TEST(PhotonStep, AnEmptyMediumIgnoresTheRadius) {
  SimulationState state = Medium({0, 0, 1}, {}, 1e200);
  EXPECT_EQ(PhotonStep(state).point, (Vec3{50, 50, 100}));
}

TEST(PhotonStep, AnEmptyMediumSendsThePhotonStraightToTheOutputSurface) {
  SimulationState state;
  SetUpMedium(state, ParameterTexts{.scatterers = "0"});
  const StepResult step = PhotonStep(state);
  EXPECT_EQ(step.kind, StepKind::WallReached);
  EXPECT_EQ(step.point, (Vec3{50, 50, 100}));
  EXPECT_EQ(state.PathLength, 100.0);
  EXPECT_TRUE(state.PathDone);
  EXPECT_EQ(step.histogramBin, NoBin);  // 100 is a bin boundary
  EXPECT_EQ(HistogramTotal(state), 0.0);
  EXPECT_TRUE(step.marks.outputSurface);
  EXPECT_FALSE(step.marks.incidentSurface || step.marks.wallX0 || step.marks.wallXL || step.marks.wallY0 ||
               step.marks.wallYL);
}

TEST(PhotonStep, DoesNothingOnceThePathHasEnded) {
  SimulationState state = Medium({0, 0, 1});
  PhotonStep(state);
  const SimulationState ended = state;
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(PhotonStep(state).kind, StepKind::Nothing);
    EXPECT_EQ(state.PosZ, ended.PosZ);
    EXPECT_EQ(state.PathLength, ended.PathLength);
    EXPECT_EQ(state.FlightHistogram, ended.FlightHistogram);
  }
}

TEST(PhotonStep, ReflectsOffAScattererWhichIsThenBehindIt) {
  SimulationState state = Medium({0, 0, 1}, {{50, 50, 10.5}});
  const StepResult scattered = PhotonStep(state);
  EXPECT_EQ(scattered.kind, StepKind::Scattered);
  EXPECT_EQ(scattered.point, (Vec3{50, 50, 8}));
  EXPECT_EQ(PhotonDirection(state), (Vec3{0, 0, -1}));
  EXPECT_EQ(state.ScatterCount, 1);
  EXPECT_EQ(state.PathLength, 8.0);
  EXPECT_FALSE(state.PathDone);

  const StepResult back = PhotonStep(state);
  EXPECT_EQ(back.kind, StepKind::WallReached);
  EXPECT_EQ(back.point, (Vec3{50, 50, 0}));
  EXPECT_EQ(state.PathLength, 16.0);
  EXPECT_TRUE(back.marks.incidentSurface);
  EXPECT_FALSE(back.marks.outputSurface);
  EXPECT_EQ(back.histogramBin, 2);  // 15 < 16 < 20
  EXPECT_EQ(state.FlightHistogram[2], 1.0);
  EXPECT_EQ(HistogramTotal(state), 1.0);
}

TEST(PhotonStep, MovesNoHitDistanceWhenNoWallLiesNearer) {
  const struct {
    const char* what;
    Vec3 direction;
    Vec3 scatterer;
    Vec3 size;
    Vec3 end;
    bool incidentMark;
  } cases[] = {
      {"zero direction", {0, 0, 0}, {50, 50, 10}, {100, 100, 100}, {50, 50, 0}, true},
      {"far wall and far scatterer", {0, 0, 1}, {50, 50, 10002.5}, {100, 100, 20000}, {50, 50, 10000}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulationState state = Medium(c.direction, {c.scatterer}, 2.5, c.size);
    const StepResult step = PhotonStep(state);
    EXPECT_EQ(step.kind, StepKind::WallReached);
    EXPECT_EQ(step.point, c.end);
    EXPECT_EQ(state.PathLength, NoHitDistance);
    EXPECT_EQ(state.ScatterCount, 0);
    EXPECT_TRUE(state.PathDone);
    EXPECT_EQ(step.marks.incidentSurface, c.incidentMark);
    EXPECT_FALSE(step.marks.outputSurface);
  }
}

TEST(PhotonStep, UsesADirectionThatIsNotOfUnitLengthUnchanged) {
  SimulationState state = Medium({0, 0, 2});
  const StepResult step = PhotonStep(state);
  EXPECT_EQ(step.point, (Vec3{50, 50, 100}));
  EXPECT_EQ(state.PathLength, 50.0);  // the plane distance, in units of the direction
  EXPECT_EQ(PhotonDirection(state), (Vec3{0, 0, 2}));
}

TEST(PhotonStep, MarksEveryWallOfAnEdge) {
  SimulationState state = Medium({0.5, 0, 1});
  const StepResult step = PhotonStep(state);
  EXPECT_EQ(step.point, (Vec3{100, 50, 100}));
  EXPECT_TRUE(step.marks.outputSurface);
  EXPECT_TRUE(step.marks.wallXL);
  EXPECT_FALSE(step.marks.incidentSurface || step.marks.wallX0 || step.marks.wallY0 || step.marks.wallYL);
}

// Both scatterers stick out through the output surface; the ray meets the
// first beyond it (at z = 100.8), the second exactly on it: the wall wins.
TEST(PhotonStep, NeverHitsAScattererBeyondTheWallItReachesFirst) {
  for (const Vec3 centre : {Vec3{52.4, 50, 101.5}, Vec3{50, 50, 102.5}}) {
    SCOPED_TRACE(centre.x);
    SimulationState state = Medium({0, 0, 1}, {centre});
    const NearestHit unbounded = Nearest(state, NoHitDistance);
    ASSERT_TRUE(unbounded.hit);
    ASSERT_GE(unbounded.distance, 100.0);

    const StepResult step = PhotonStep(state);
    EXPECT_EQ(step.kind, StepKind::WallReached);
    EXPECT_EQ(step.point, (Vec3{50, 50, 100}));
    EXPECT_EQ(state.ScatterCount, 0);
    EXPECT_TRUE(step.marks.outputSurface);
  }
}

// Each failure leaves the state as the step found it, unless it says otherwise.
TEST(PhotonStep, FloatingPointFaultsFailWithTheirMessage) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* what;
    SimulationState state;
    const char* message;
  } cases[] = {
      {"radius 0, hit dead centre: 0 / 0", Medium({0, 0, 2}, {{50, 50, 5}}, 0.0), InvalidOperationMessage},
      {"radius 0, hit off centre: x / 0", Medium({0, 0, 2}, {{50.5, 50, 5}}, 0.0), DivisionByZeroMessage},
      {"subnormal direction", Medium({0, 0, tiny}), OverflowMessage},
      {"huge cavity with a scatterer", Medium({0, 0, 1}, {{5e299, 5e299, 5e299}}, 2.5, {1e300, 1e300, 1e300}),
       OverflowMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulationState state = c.state;
    EXPECT_EQ(FailureOf(state), c.message);
    EXPECT_EQ(PhotonPosition(state), PhotonPosition(c.state));
    EXPECT_EQ(PhotonDirection(state), PhotonDirection(c.state));
    EXPECT_EQ(state.PathLength, 0.0);
    EXPECT_EQ(state.ScatterCount, 0);
    EXPECT_FALSE(state.PathDone);
  }
}

// 0 × ∞, a normal's zero component times an infinite one of the direction,
// is invalid, and no step moves such a photon, in the medium or without one.
TEST(PhotonStep, AnInfiniteDirectionComponentFailsAsInvalid) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (const Vec3 direction : {Vec3{infinity, 0, 1}, Vec3{0, 0, infinity}}) {
    for (const std::vector<Vec3>& centres : {std::vector<Vec3>{}, std::vector<Vec3>{{50, 50, 10.5}}}) {
      SCOPED_TRACE(testing::Message() << direction.x << ' ' << direction.z << ", " << centres.size() << " scatterers");
      SimulationState state = Medium(direction, centres);
      EXPECT_EQ(FailureOf(state), InvalidOperationMessage);
      EXPECT_EQ(PhotonPosition(state), (Vec3{50, 50, 0}));
      EXPECT_EQ(state.PathLength, 0.0);
      EXPECT_FALSE(state.PathDone);
    }
  }
}

// A failed step leaves no fault behind for the next one to report.
TEST(PhotonStep, AStepAfterAFailedOneFailsOnlyOfItsOwnFaults) {
  SimulationState failing = Medium({0, 0, std::numeric_limits<double>::denorm_min()});
  ASSERT_EQ(FailureOf(failing), OverflowMessage);
  SimulationState fine = Medium({0, 0, 1}, {{50, 50, 10.5}});
  const StepResult step = PhotonStep(fine);
  EXPECT_EQ(step.kind, StepKind::Scattered);
  EXPECT_EQ(step.point, (Vec3{50, 50, 8}));
}

// Every lower bin bound is computed: with L = 1e308 the second one (2 × L)
// overflows after the photon has reached its wall. With L = 1.78e306 only
// 101 × L, an upper bound never needed for this path, would.
TEST(PhotonStep, AnOverflowingBinBoundFailsAfterThePhotonHasMoved) {
  SimulationState failing = Medium({0, 0, 1}, {}, 2.5, {100, 100, 1e308});
  EXPECT_EQ(FailureOf(failing), OverflowMessage);
  EXPECT_EQ(failing.PosZ, NoHitDistance);
  EXPECT_EQ(failing.PathLength, NoHitDistance);
  EXPECT_FALSE(failing.PathDone);
  EXPECT_EQ(HistogramTotal(failing), 0.0);

  SimulationState fine = Medium({0, 0, 1}, {}, 2.5, {100, 100, 1.78e306});
  EXPECT_EQ(PhotonStep(fine).histogramBin, NoBin);
  EXPECT_TRUE(fine.PathDone);
}

// The photon moves to the wall x, then y, then z: an overflow in y keeps the new x.
TEST(PhotonStep, AnOverflowOnTheWayToTheWallKeepsTheComponentsBefore) {
  const double largest = std::numeric_limits<double>::max();
  SimulationState state = Medium({1e-10, 1.0000000000000003e305, 0}, {}, 2.5, {100, largest, 100});
  EXPECT_EQ(FailureOf(state), OverflowMessage);
  EXPECT_EQ(state.PosX, 50.00000008988466);  // 50 + (largest / 2) / 1.0000000000000003e305 × 1e-10
  EXPECT_EQ(state.PosY, largest / 2);
  EXPECT_EQ(state.PathLength, 0.0);
}

TEST(AddToFlightHistogram, CountsOpenBinsOfWidthLOver20) {
  const struct {
    double pathLength;
    int bin;
  } cases[] = {
      {5.0, NoBin}, {5.5, 0},      {10.0, NoBin},  {99.99, 18},  {100.0, NoBin},
      {502.0, 99},  {504.999, 99}, {505.0, NoBin}, {1e4, NoBin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pathLength);
    SimulationState state = Medium({0, 0, 1});
    state.PathLength = c.pathLength;
    EXPECT_EQ(AddToFlightHistogram(state.FlightHistogram, state.PathLength, state.CavityL), c.bin);
    EXPECT_EQ(HistogramTotal(state), c.bin == NoBin ? 0.0 : 1.0);
    if (c.bin != NoBin) {
      EXPECT_EQ(state.FlightHistogram[c.bin], 1.0);
    }
  }
}

// Bins are L / 20 wide, whatever Lx and Ly: in a cavity of 32 × 70 × 50 a
// bin is 2.5 wide, one of Lx 1.6 and one of Ly 3.5. Straight through, the
// path is 50 long, a bound of L's bins (NoBin) but inside bin 31 of Lx's
// (49.6 to 51.2) and bin 14 of Ly's (49 to 52.5). Off a sphere and back it
// is 16 long: bin 6 of L's (15 to 17.5), a bound of Lx's and bin 4 of Ly's.
TEST(PhotonStep, TakesTheHistogramBinsFromTheCavityLengthL) {
  const struct {
    const char* what;
    std::vector<Vec3> centres;
    double pathLength;
    int bin;
  } cases[] = {
      {"straight through", {}, 50.0, NoBin},
      {"back off a sphere", {{16, 35, 10.5}}, 16.0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulationState state = Medium({0, 0, 1}, c.centres, 2.5, {32, 70, 50});
    StepResult step;
    while (!state.PathDone) step = PhotonStep(state);
    ASSERT_EQ(state.PathLength, c.pathLength);
    EXPECT_EQ(step.histogramBin, c.bin);
    EXPECT_EQ(HistogramTotal(state), c.bin == NoBin ? 0.0 : 1.0);
    if (c.bin != NoBin) {
      EXPECT_EQ(state.FlightHistogram[c.bin], 1.0);
    }
  }
}

TEST(PhotonStep, ACountThatWouldOverflowFailsInsteadOfWrapping) {
  SimulationState state = Medium({0, 0, 1}, {{50, 50, 10.5}});
  state.ScatterCount = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(FailureOf(state), IntegerOverflowMessage);
  EXPECT_EQ(state.ScatterCount, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(state.PosZ, 0.0);
}

}  // namespace
}  // namespace photonsim
