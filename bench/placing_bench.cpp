// Placing a default medium's 4000 centres, with either generator, on every
// vector target this processor runs, side by side.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simulation/medium/medium.h"
#include "simulation/medium/philox_medium.h"
#include "simulation/medium/random_source.h"

namespace photonsim {
namespace {

// Centres is 4000 doubles per axis.
constexpr std::int32_t Centres = 4000;
constexpr Cavity DefaultCavity{100, 100, 100};

// Three arrays of Centres doubles; y and z copy x once it is sized, so all three start as 4000
// zeros.
struct CentreArrays {
  std::vector<double> x = std::vector<double>(Centres), y = x, z = x;
};

// The generator is built once, outside the timed loop, and kept across iterations.
void BM_PlaceLcg(benchmark::State& bench, SimdTarget target) {
  CentreArrays centres;
  RandomSource random;
  for (auto _ : bench) {
    PlaceCentres(Centres, DefaultCavity, random, centres.x.data(), centres.y.data(), centres.z.data(), target);
    // Marking the pointer used and clobbering memory keeps the placed centres' stores from being
    // dropped.
    benchmark::DoNotOptimize(centres.x.data());
    benchmark::ClobberMemory();
  }
}

void BM_PlacePhilox(benchmark::State& bench, SimdTarget target) {
  CentreArrays centres;
  std::uint64_t path = 0;
  for (auto _ : bench) {
    // Seed 7 and a path one higher each iteration key a fresh draw every time.
    PlacePhiloxCentres(Centres, DefaultCavity, 7, path++, centres.x.data(), centres.y.data(), centres.z.data(), target);
    benchmark::DoNotOptimize(centres.x.data());
    benchmark::ClobberMemory();
  }
}

void RegisterEveryTarget() {
  // A pair of benchmarks for each supported target, named by generator and target, with the target
  // passed on as the extra argument.
  for (const SimdTarget target : SupportedSimdTargets()) {
    const std::string name(SimdTargetName(target));
    benchmark::RegisterBenchmark(("PlaceLcg/" + name).c_str(), BM_PlaceLcg, target);
    benchmark::RegisterBenchmark(("PlacePhilox/" + name).c_str(), BM_PlacePhilox, target);
  }
}

}  // namespace
}  // namespace photonsim

int main(int argc, char** argv) {
  photonsim::RegisterEveryTarget();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
