// The binomial sampler's cost a draw, the Philox fractions it reads included,
// for the counts a tree of halves splits: a few near its leaves, up to 2^53
// at its root.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "simulation/medium/binomial.h"
#include "simulation/medium/philox_stream.h"

namespace photonsim {
namespace {

void BM_Fraction(benchmark::State& state) {
  PhiloxStream stream(1, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(stream());
}
BENCHMARK(BM_Fraction);

void BM_DrawBinomial(benchmark::State& state, std::uint64_t trials, double p) {
  PhiloxStream stream(1, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(DrawBinomial(trials, p, stream));
}
BENCHMARK_CAPTURE(BM_DrawBinomial, n1_half, 1, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n3_half, 3, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n8_third, 8, 1.0 / 3);
BENCHMARK_CAPTURE(BM_DrawBinomial, n19_half, 19, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n20_half, 20, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n65_half, 65, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n1000_half, 1000, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n1000_0_3, 1000, 0.3);
BENCHMARK_CAPTURE(BM_DrawBinomial, n1e6_half, 1000000, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n2to53_half, std::uint64_t{1} << 53, 0.5);
BENCHMARK_CAPTURE(BM_DrawBinomial, n2to53_mean8, std::uint64_t{1} << 53, 0x1p-50);
BENCHMARK_CAPTURE(BM_DrawBinomial, n2to53_mean32, std::uint64_t{1} << 53, 0x1p-48);

}  // namespace
}  // namespace photonsim
