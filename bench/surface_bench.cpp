// Cost of one interaction with a sphere's surface, side by side: the mirror
// reflection the photon step does today, a Lambertian draw and a dielectric
// crossing (Fresnel reflectance, the choice, reflection or refraction), over
// the same table of directions, normals and fractions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/optics/surface.h"

namespace photonsim {
namespace {

struct Contact {
  Vec3 direction, normal;
  double first, second;  // the fractions a surface may read
};

Vec3 RandomUnit(PhiloxStream& stream) {
  const double z = 2.0 * stream() - 1.0, phi = 2.0 * std::numbers::pi * stream();
  const double s = std::sqrt(1.0 - z * z);
  return {s * std::cos(phi), s * std::sin(phi), z};
}

// Many more than fit a branch predictor's history, few enough for the cache.
const std::vector<Contact>& Contacts() {
  static const std::vector<Contact> contacts = [] {
    PhiloxStream stream(20261218, 0, 0);
    std::vector<Contact> all(4096);
    for (Contact& c : all) c = {RandomUnit(stream), RandomUnit(stream), stream(), stream()};
    return all;
  }();
  return contacts;
}

template <typename Interaction>
void Run(benchmark::State& bench, Interaction interaction) {
  const std::vector<Contact>& contacts = Contacts();
  std::size_t i = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(interaction(contacts[i]));
    i = (i + 1) % contacts.size();
  }
}

void BM_MirrorReflection(benchmark::State& bench) {
  Run(bench, [](const Contact& c) { return MirrorDirection(c.direction, c.normal); });
}
BENCHMARK(BM_MirrorReflection);

void BM_DiffuseReflection(benchmark::State& bench) {
  Run(bench, [](const Contact& c) { return LambertianDirection(c.normal, c.first, c.second); });
}
BENCHMARK(BM_DiffuseReflection);

void BM_DielectricCrossing(benchmark::State& bench) {
  const double index = static_cast<double>(bench.range(0)) / 100.0;
  Run(bench, [index](const Contact& c) { return CrossSurface(c.direction, c.normal, index, c.first); });
}
BENCHMARK(BM_DielectricCrossing)->Arg(150)->Arg(75);

}  // namespace
}  // namespace photonsim
