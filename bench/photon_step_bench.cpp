// Cost of one photon step and of one whole path at the default parameters.
#include <benchmark/benchmark.h>

#include "simulation/path/path_tracer.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

void BM_PhotonStep(benchmark::State& bench) {
  const ParameterTexts texts;
  SimulationState state;
  SetUpMedium(state, texts);
  for (auto _ : bench) {
    if (state.PathDone) {
      bench.PauseTiming();
      SetUpMedium(state, texts);
      state.PathDone = false;
      bench.ResumeTiming();
    }
    benchmark::DoNotOptimize(PhotonStep(state));
  }
}
BENCHMARK(BM_PhotonStep);

void BM_WholePath(benchmark::State& bench) {
  PathTracer tracer(ConvertParameters(ParameterTexts{}), SearchMethod::BruteForce);
  std::int64_t path = 0;
  for (auto _ : bench) benchmark::DoNotOptimize(tracer.Trace(path++));
}
BENCHMARK(BM_WholePath);

}  // namespace
}  // namespace photonsim
