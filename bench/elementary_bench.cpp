// The engine's elementary functions against the C library's, on the same
// 4096 arguments of the kind the engine gives them: the cost a call, the
// calls independent of each other as in a path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "simulation/numbers/elementary.h"

namespace photonsim {
namespace {

constexpr std::size_t Count = 4096;

// Draws in [0, 1) scaled to [low, high).
std::vector<double> Arguments(double low, double high) {
  std::mt19937_64 random(1);
  std::vector<double> arguments(Count);
  for (double& x : arguments) x = low + (high - low) * std::uniform_real_distribution<double>(0, 1)(random);
  return arguments;
}

template <typename Function>
void BM_Function(benchmark::State& state, Function function, double low, double high) {
  const std::vector<double> arguments = Arguments(low, high);
  for (auto _ : state) {
    for (const double x : arguments) benchmark::DoNotOptimize(function(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Count));
}

constexpr double TwoPi = 2 * std::numbers::pi;

// exp of an absorption's -rate length, log1p and expm1 of a Gaussian beam,
// log of a binomial's height, sin and cos of a turn's share, cbrt of a cell.
BENCHMARK_CAPTURE(
    BM_Function, Exp, [](double x) { return Exp(x); }, -5, 0);
BENCHMARK_CAPTURE(
    BM_Function, std_exp, [](double x) { return std::exp(x); }, -5, 0);
BENCHMARK_CAPTURE(
    BM_Function, Log, [](double x) { return Log(x); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, std_log, [](double x) { return std::log(x); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, Log1p, [](double x) { return Log1p(x); }, -1, 0);
BENCHMARK_CAPTURE(
    BM_Function, std_log1p, [](double x) { return std::log1p(x); }, -1, 0);
BENCHMARK_CAPTURE(
    BM_Function, Expm1, [](double x) { return Expm1(x); }, -8, 0);
BENCHMARK_CAPTURE(
    BM_Function, std_expm1, [](double x) { return std::expm1(x); }, -8, 0);
BENCHMARK_CAPTURE(
    BM_Function, SinTwoPi, [](double u) { return SinTwoPi(u); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, std_sin_of_2pi_u, [](double u) { return std::sin(TwoPi * u); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, CosTwoPi, [](double u) { return CosTwoPi(u); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, std_cos_of_2pi_u, [](double u) { return std::cos(TwoPi * u); }, 0, 1);
BENCHMARK_CAPTURE(
    BM_Function, Cbrt, [](double x) { return Cbrt(x); }, 1, 1000);
BENCHMARK_CAPTURE(
    BM_Function, std_cbrt, [](double x) { return std::cbrt(x); }, 1, 1000);

}  // namespace
}  // namespace photonsim
