// Lazy media against eager Philox media: the same law of centres, so the
// same statistics of the paths, within their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "simulation/run/run.h"
#include "tests/sanitized_build.h"

namespace photonsim {
namespace {

// Each medium carries its own path count, which is divided by SanitizedPathsDivisor when run.
struct Case {
  const char* name;
  Parameters parameters;
  std::int64_t paths;
};

// walls is passed as the cavity's fourth value and 0.0 as the fifth; only the thick slab sets
// walls, to 1.0.
Parameters MediumOf(std::int64_t scatterers, double radius, double lx, double ly, double l, double walls = 0) {
  Parameters parameters;
  parameters.scatterers = scatterers;
  parameters.radius = radius;
  parameters.cavity = {lx, ly, l, walls, 0.0};
  parameters.direction = {0, 0, 1};
  return parameters;
}

// Lazy and eager runs get different seeds, 31 and 32, so their estimates are compared as
// independent samples, each run with maxScatterings set to 100000.
RunSummary SummaryOf(const Case& medium, Generator generator, std::uint64_t seed) {
  RunOptions options;
  options.count = medium.paths / SanitizedPathsDivisor;
  options.threads = 4;
  options.media = {generator, {}, seed};
  options.maxScatterings = 100000;
  RunSummary summary;
  RunPaths(medium.parameters, options, summary, {});
  return summary;
}

void ExpectWithinErrors(const char* what, const Estimate& lazy, const Estimate& eager) {
  // The error of a difference of two independent means: standard errors of 0.3 and 0.4 give 0.5,
  // so the means may differ by at most 2.0.
  const double error = std::hypot(lazy.standardError, eager.standardError);
  EXPECT_LE(std::fabs(lazy.mean - eager.mean), 4 * error)
      << what << ": lazy " << lazy.mean << " ± " << lazy.standardError << ", eager " << eager.mean << " ± "
      << eager.standardError;
}

// Two histograms of as many paths: (a - b)² / (a + b) summed over the bins
// either counts, a chi-square of one degree fewer.
void ExpectSameHistogram(const RunSummary& lazy, const RunSummary& eager) {
  const FlightHistogram a = lazy.histogram.Values(), b = eager.histogram.Values();
  double chiSquare = 0.0;
  int bins = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bins empty in both runs are skipped, which keeps 0 / 0 out of the sum and out of the count.
    if (a[i] + b[i] == 0) continue;
    chiSquare += (a[i] - b[i]) * (a[i] - b[i]) / (a[i] + b[i]);
    ++bins;
  }
  // The bound is freedom plus six of the chi-square's standard deviations, √(2 · freedom): with 50
  // bins, 49 + 6 × 9.9 ≈ 108.4.
  const double freedom = bins - 1;
  // Passed but once in some 10^5 tries.
  EXPECT_LT(chiSquare, freedom + 6 * std::sqrt(2 * freedom)) << bins << " bins";
}

TEST(LazyMedia, GiveThePathStatisticsOfEagerPhiloxMedia) {
  const Case media[] = {
      {"defaults", MediumOf(4000, 2.5, 100, 100, 100), 6000},
      {"dense, near the transition", MediumOf(3000, 2.5, 40, 40, 40), 2000},
      {"thick slab with mirror sides", MediumOf(4000, 2.5, 50, 50, 400, 1.0), 600},
      {"100000 spheres in 300³", MediumOf(100000, 2.5, 300, 300, 300), 600},
  };
  for (const Case& medium : media) {
    SCOPED_TRACE(medium.name);
    const RunSummary lazy = SummaryOf(medium, Generator::Lazy, 31);
    const RunSummary eager = SummaryOf(medium, Generator::Philox, 32);
    // The lazy run must have traced every requested path, or the estimates below would cover fewer
    // paths than intended.
    ASSERT_EQ(lazy.paths, medium.paths / SanitizedPathsDivisor);
    ExpectWithinErrors("path length", MeanPathLength(lazy), MeanPathLength(eager));
    ExpectWithinErrors("scatterings", MeanScatterings(lazy), MeanScatterings(eager));
    ExpectWithinErrors("transmitted", MeanShare(lazy, lazy.transmitted), MeanShare(eager, eager.transmitted));
    ExpectWithinErrors("reflected", MeanShare(lazy, lazy.reflected), MeanShare(eager, eager.reflected));
    ExpectSameHistogram(lazy, eager);
  }
}

// What identifies a traced path, bit for bit.
using PathTrace = std::tuple<std::int64_t, double, std::int32_t, double, double, double, double>;

// Records are appended in the order the callback sees them, so comparing vectors also requires the
// run to report paths in path order, whatever the thread count.
std::vector<PathTrace> TracesOf(const Parameters& parameters, std::int64_t first, std::int64_t count, int threads) {
  RunOptions options;
  options.first = first;
  options.count = count;
  options.threads = threads;
  options.media = {Generator::Lazy, {}, 5};
  RunSummary summary;
  std::vector<PathTrace> traces;
  RunPaths(parameters, options, summary, [&traces](const PathRecord& r) {
    traces.emplace_back(r.path, r.length, r.scatterings, r.end.x, r.end.y, r.end.z, r.transmitted);
    return true;
  });
  return traces;
}

// Keyed by the path: any threads, and any slice of the paths, give the same
// paths as one thread tracing them in order.
TEST(LazyMedia, GiveTheSamePathsForAnyThreadsAndSlices) {
  Parameters parameters = MediumOf(4000, 2.5, 100, 100, 100);
  // A disc source, so each path's entry point comes from that path's own draws as well as its
  // medium.
  parameters.source = {SourceKind::Disc, 30.0, 40.0, 20.0};
  const std::vector<PathTrace> whole = TracesOf(parameters, 0, 300, 1);
  ASSERT_EQ(whole.size(), 300u);
  EXPECT_EQ(TracesOf(parameters, 0, 300, 3), whole);
  // Paths 120 to 159, traced on their own with four threads, must equal that slice of the whole
  // run.
  const std::vector<PathTrace> slice = TracesOf(parameters, 120, 40, 4);
  EXPECT_EQ(slice, std::vector<PathTrace>(whole.begin() + 120, whole.begin() + 160));
  // A tracer used directly on path 299 must agree with the run's last record in length and
  // scatterings.
  PathTracer alone(parameters, SearchMethod::Grid, {Generator::Lazy, {}, 5});
  const PathRecord last = alone.Trace(299);
  EXPECT_EQ(std::get<1>(whole.back()), last.length);
  EXPECT_EQ(std::get<2>(whole.back()), last.scatterings);
}

TEST(LazyMedia, RefuseTheBruteForceSearch) {
  // The brute-force search cannot take a lazy medium: the tracer's constructor throws
  // SimulationError.
  EXPECT_THROW(PathTracer(MediumOf(10, 1, 10, 10, 10), SearchMethod::BruteForce, {Generator::Lazy, {}, 0}),
               SimulationError);
}

}  // namespace
}  // namespace photonsim
