// The time to draw radii, to place hard spheres by random sequential addition and to read
// samples of a million spheres from text and from records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulation/medium/hard_packing.h"
#include "simulation/medium/philox_stream.h"
#include "simulation/medium/radius_distribution.h"
#include "simulation/medium/sample_file.h"

namespace photonsim {
namespace {

// The share of the cube's volume the spheres fill: the side is the cube root of their total volume
// over it, so a total of 300 gives cbrt(1000) = 10.
constexpr double Fraction = 0.30;

// N spheres of `law` filling Fraction of a cube.
void PlaceHard(benchmark::State& state, RadiusDistribution distribution, double polydispersity) {
  const auto count = static_cast<std::int64_t>(state.range(0));
  const RadiusSampler sampler({distribution, 1.0, polydispersity});
  std::vector<double> radii(static_cast<std::size_t>(count));
  // The radii are drawn once, before the timed loop, from stream (1, 0, 0); each iteration packs
  // the same radii.
  PhiloxStream radiusStream(1, 0, 0);
  sampler.Fill(count, FractionStream(radiusStream), radii.data());
  double filled = 0.0;
  for (const double r : radii) filled += SphereVolume(r);
  Cavity cavity;
  cavity.lx = cavity.ly = cavity.l = std::cbrt(filled / Fraction);
  std::uint64_t path = 0;
  for (auto _ : state) {
    // Paths start at 1, so no placement reuses the radii's stream, and each iteration places the
    // spheres anew at other positions.
    PhiloxStream stream(1, ++path, 0);
    benchmark::DoNotOptimize(PlaceHardSpheres(radii, cavity, FractionStream(stream)));
  }
  // One item is one sphere placed, so the rate reads as spheres a second.
  state.SetItemsProcessed(state.iterations() * count);
}
void EqualSpheres(benchmark::State& state) { PlaceHard(state, RadiusDistribution::Fixed, 0.0); }
void UniformSpheres(benchmark::State& state) { PlaceHard(state, RadiusDistribution::Uniform, 0.3); }
BENCHMARK(EqualSpheres)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(UniformSpheres)->Arg(100000)->Unit(benchmark::kMillisecond);

// The radii of one default-sized medium, drawn from Philox.
void DrawRadii(benchmark::State& state, RadiusDistribution distribution) {
  constexpr std::int64_t Count = 4000;
  const RadiusSampler sampler({distribution, 2.5, 0.2});
  std::vector<double> radii(Count);
  std::uint64_t path = 0;
  for (auto _ : state) {
    // A fresh stream each iteration, keyed by a growing path, so each fill draws different radii.
    PhiloxStream stream(1, ++path, 0);
    sampler.Fill(Count, FractionStream(stream), radii.data());
    benchmark::DoNotOptimize(radii.data());
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
void UniformRadii(benchmark::State& state) { DrawRadii(state, RadiusDistribution::Uniform); }
void LognormalRadii(benchmark::State& state) { DrawRadii(state, RadiusDistribution::Lognormal); }
void GammaRadii(benchmark::State& state) { DrawRadii(state, RadiusDistribution::Gamma); }
BENCHMARK(UniformRadii);
BENCHMARK(LognormalRadii);
BENCHMARK(GammaRadii);

// A law's sampler built, its quantile table with it.
void BuildSampler(benchmark::State& state, RadiusDistribution distribution, double polydispersity) {
  // The whole construction is timed, each iteration building a new sampler.
  for (auto _ : state) benchmark::DoNotOptimize(RadiusSampler({distribution, 2.5, polydispersity}));
}
void BuildLognormal(benchmark::State& state) { BuildSampler(state, RadiusDistribution::Lognormal, 0.2); }
void BuildGamma(benchmark::State& state) { BuildSampler(state, RadiusDistribution::Gamma, 0.2); }
void BuildNarrowGamma(benchmark::State& state) { BuildSampler(state, RadiusDistribution::Gamma, 0.01); }
BENCHMARK(BuildLognormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildGamma)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildNarrowGamma)->Unit(benchmark::kMillisecond);

// A packing of a million spheres written once as text and as records.
struct SampleFiles {
  std::filesystem::path text, records;
  // Both names carry the process id, so runs side by side write their own files.
  SampleFiles() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    text = folder / ("photonsim_bench_" + std::to_string(::getpid()) + ".csv");
    records = folder / ("photonsim_bench_" + std::to_string(::getpid()) + ".xyzd");
    // A million radii of 0.5, the cube sized by the same fraction rule as PlaceHard; stream (2, 0,
    // 0) keeps this packing apart from the benchmarks' streams.
    std::vector<double> radii(1000000, 0.5);
    Cavity cavity;
    cavity.lx = cavity.ly = cavity.l = std::cbrt(1e6 * SphereVolume(0.5) / Fraction);
    PhiloxStream stream(2, 0, 0);
    const Spheres spheres = PlaceHardSpheres(radii, cavity, FractionStream(stream));
    std::ofstream csv(text), xyzd(records, std::ios::binary);
    csv << "x,y,z,r\n";
    char line[128];
    for (std::size_t i = 0; i < spheres.Count(); ++i) {
      // %.17g prints enough digits to read each double back exactly, so the text and the records
      // hold the same values.
      std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g\n", spheres.x[i], spheres.y[i], spheres.z[i],
                    spheres.radius[i]);
      csv << line;
      // Each record is four raw 8-byte doubles, x, y, z and the diameter rather than the radius,
      // written in the machine's byte order.
      for (const double value : {spheres.x[i], spheres.y[i], spheres.z[i], 2 * spheres.radius[i]}) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        xyzd.write(reinterpret_cast<const char*>(&bits), sizeof bits);  // a little-endian machine
      }
    }
  }
  // The files are removed when the static in Files is destroyed at exit.
  ~SampleFiles() {
    std::filesystem::remove(text);
    std::filesystem::remove(records);
  }
};

const SampleFiles& Files() {
  // Built on the first call, which comes before that benchmark's timed loop, so the files are
  // written once and their writing is never timed.
  static const SampleFiles files;
  return files;
}

void Read(benchmark::State& state, const std::filesystem::path& file, bool hard) {
  SampleDemands demands;
  // Only hard is set; the other demands keep their defaults.
  demands.hard = hard;
  for (auto _ : state) benchmark::DoNotOptimize(ReadSampleFile(file, demands));
  // One item is one sphere of the million read.
  state.SetItemsProcessed(state.iterations() * 1000000);
}
void ReadText(benchmark::State& state) { Read(state, Files().text, false); }
void ReadRecords(benchmark::State& state) { Read(state, Files().records, false); }
// The text file read again with hard set, to set against ReadText.
void ReadHardText(benchmark::State& state) { Read(state, Files().text, true); }
BENCHMARK(ReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHardText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace photonsim

// The library's main runs every registered benchmark.
BENCHMARK_MAIN();
