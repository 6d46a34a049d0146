// The lazy medium within its memory budget: cells forgotten and drawn again
// when the photon returns give the same paths, bit for bit, as cells kept.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "simulation/medium/lazy_medium.h"
#include "simulation/path/photon_step.h"
#include "simulation/run/run.h"

namespace photonsim {
namespace {

constexpr std::uint64_t Seed = 77;
constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

// Dense enough that a photon wanders some thousands of steps, back over the
// cells it drew, and a path's tables outgrow the least budget many times.
Parameters Wandering() {
  Parameters parameters;
  parameters.scatterers = 40000;
  parameters.radius = 2.5;
  parameters.cavity = {100, 100, 100};
  parameters.direction = {0, 0, 1};
  return parameters;
}

// What a step shows, bit for bit: where the photon went and which sphere,
// by its place in key order, it left from.
struct Step {
  StepKind kind;
  std::uint64_t x, y, z;
  std::int64_t sphere;
  bool operator==(const Step&) const = default;
};

struct Path {
  std::vector<Step> steps;
  std::size_t largestFootprint = 0;
  std::int64_t cellsDrawn = 0;
  std::int64_t forgettings = 0;
};

Path Walk(const Parameters& parameters, std::int64_t path, std::size_t budget) {
  LazyMedium medium(parameters, Seed, budget);
  medium.Reset(path);
  Photon photon = Photon::Entering(parameters.cavity, parameters.direction);
  FlightHistogram histogram{};
  Path walked;
  for (StepKind kind = StepKind::Nothing; kind != StepKind::WallReached && walked.steps.size() < 200000;) {
    StepResult result = PhotonStep(medium, photon, histogram);
    kind = result.kind;
    const std::int64_t sphere =
        result.scatterer >= 0 ? medium.OrderOf(static_cast<std::int32_t>(result.scatterer)) : -1;
    walked.steps.push_back({kind, std::bit_cast<std::uint64_t>(result.point.x),
                            std::bit_cast<std::uint64_t>(result.point.y), std::bit_cast<std::uint64_t>(result.point.z),
                            sphere});
    walked.largestFootprint = std::max(walked.largestFootprint, medium.Footprint());
  }
  walked.cellsDrawn = medium.CellsDrawn();
  walked.forgettings = medium.Forgettings();
  return walked;
}

TEST(LazyMemory, ForgottenCellsDrawnAgainGiveTheSamePathWithinTheBudget) {
  // Most photons soon leave by the face they entered: the test takes the
  // first paths that wander long enough to outgrow the budget.
  int compared = 0;
  for (std::int64_t path = 0; path < 400 && compared < 2; ++path) {
    const Path kept = Walk(Wandering(), path, Unlimited);
    EXPECT_EQ(kept.forgettings, 0);
    if (kept.largestFootprint <= 4 * LeastLazyMemory) continue;
    SCOPED_TRACE(path);
    ++compared;
    const Path forgotten = Walk(Wandering(), path, LeastLazyMemory);
    // Within the budget it forgets often, and draws again the cells it
    // comes back to.
    EXPECT_GT(forgotten.forgettings, 5);
    EXPECT_GT(forgotten.cellsDrawn, kept.cellsDrawn);
    EXPECT_LE(forgotten.largestFootprint, LeastLazyMemory);
    EXPECT_TRUE(forgotten.steps == kept.steps);
  }
  EXPECT_EQ(compared, 2);
}

RunSummary SummaryWithin(std::size_t budget) {
  RunOptions options;
  options.count = 200;
  options.threads = 3;
  options.media = {Generator::Lazy, {}, Seed, budget};
  RunSummary summary;
  RunPaths(Wandering(), options, summary, {});
  return summary;
}

TEST(LazyMemory, GivesTheSameSummaryWithinAnyBudget) {
  const RunSummary kept = SummaryWithin(Unlimited);
  ASSERT_EQ(kept.paths, 200);
  EXPECT_TRUE(SummaryWithin(LeastLazyMemory) == kept);
  EXPECT_TRUE(SummaryWithin(DefaultLazyMemory) == kept);
}

TEST(LazyMemory, RefusesABudgetBelowTheLeast) {
  EXPECT_THROW(LazyMedium(Wandering(), Seed, LeastLazyMemory - 1), SimulationError);
}

}  // namespace
}  // namespace photonsim
