// Paths traced by PathTracer (grid search) with one generator of media, after
// a warm-up path that allocates the storage: steps a path, µs a path and ns
// a step, the medium's set-up included. With lazy, each path is replayed on
// its medium already drawn: stepped once from a reset (which draws it, and
// must give PathTracer's path), then again from the start without a reset,
// timed, so that the search and the step's own work are timed without the
// drawing; and once more on a medium within the default memory budget,
// whose largest footprint is printed beside that of the media kept whole.
// With lcg and philox, each path is replayed on its medium placed and its
// grid built, timed, so that the grid step is timed without the set-up.
// Usage: lazy_walk lcg|philox|lazy PATHS [SCATTERERS RADIUS SIZE | SCATTERERS RADIUS LX LY L WALL_REFLECTION]
// Prints one line of key=value fields: generator, paths, scatterers, steps
// (a path), us_path, ns_step, cells_path (lazy: cells drawn a path, else
// na), replay_ns_step, and for lazy whole_mb and bounded_mb (the most a
// path's tables took kept whole, and within the default budget).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/path/media_source.h"
#include "simulation/path/path_tracer.h"

namespace {

using namespace photonsim;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MediaSeed = 1;

double Nanoseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::nano>(elapsed).count(); }

std::optional<Generator> GeneratorNamed(std::string_view name) {
  if (name == "lcg") return Generator::Lcg;
  if (name == "philox") return Generator::Philox;
  if (name == "lazy") return Generator::Lazy;
  return std::nullopt;
}

// The count is set apart from the texts: the set-up page's reading refuses
// the lazy medium's larger counts.
Parameters ReadMedium(int argc, char** argv) {
  ParameterTexts texts;
  if (argc >= 6) {
    texts.radius = argv[4];
    texts.lx = texts.ly = texts.l = argv[5];
  }
  if (argc == 9) {
    texts.ly = argv[6];
    texts.l = argv[7];
    texts.wallReflection = argv[8];
  }
  Parameters parameters = ConvertParameters(texts);
  if (argc >= 6) parameters.scatterers = static_cast<decltype(parameters.scatterers)>(std::atoll(argv[3]));
  return parameters;
}

struct PathCount {
  long steps = 0;
  double length = 0.0;
};

// One path stepped on the lazy medium as it stands, to its end or the
// tracer's scattering limit.
template <typename Step>
PathCount StepThrough(const Parameters& parameters, const Step& step) {
  Photon photon = Photon::Entering(parameters.cavity, parameters.direction);
  PathCount count;
  do ++count.steps;
  while (step(photon).kind != StepKind::WallReached &&
         std::int64_t{photon.scatterings} + photon.wallReflections < DefaultMaxScatterings);
  count.length = photon.length;
  return count;
}

PathCount StepThrough(LazyMedium& medium, const Parameters& parameters, FlightHistogram& histogram) {
  return StepThrough(parameters, [&](Photon& photon) { return PhotonStep(medium, photon, histogram); });
}

struct Totals {
  Clock::duration traced{}, replayed{};
  long steps = 0;
  long cells = 0;
  std::size_t wholeBytes = 0, boundedBytes = 0;  // the tables keep their largest size from path to path
};

// The media a lazy path is replayed on: kept whole, and within the default
// budget.
struct LazyMedia {
  LazyMedium whole;
  LazyMedium bounded;
};

// An eager path's medium and grid, for its steps alone.
struct EagerMedium {
  MediaSource media;
  Medium medium;
  ScattererGrid grid;
};

// Path `path` on the lazy medium again: drawn by a first pass, timed on the
// second, each checked against the traced path.
void Replay(LazyMedia& media, const Parameters& parameters, std::int64_t path, const PathRecord& traced,
            Totals& totals) {
  FlightHistogram histogram{};
  LazyMedium& medium = media.whole;
  medium.Reset(path);
  const PathCount drawing = StepThrough(medium, parameters, histogram);
  const auto start = Clock::now();
  const PathCount again = StepThrough(medium, parameters, histogram);
  totals.replayed += Clock::now() - start;
  media.bounded.Reset(path);
  const PathCount bounded = StepThrough(media.bounded, parameters, histogram);
  if (drawing.length != traced.length || again.length != traced.length || again.steps != drawing.steps ||
      bounded.length != traced.length) {
    throw std::logic_error("the replay is not PathTracer's path " + std::to_string(path));
  }
  totals.steps += drawing.steps;
  totals.cells += medium.CellsDrawn();
}

void Replay(EagerMedium& eager, const Parameters& parameters, std::int64_t path, const PathRecord& traced,
            Totals& totals) {
  FlightHistogram histogram{};
  eager.media.Place(eager.medium, parameters, path);
  eager.grid.Build(eager.medium.View());
  const auto start = Clock::now();
  const PathCount again = StepThrough(
      parameters, [&](Photon& photon) { return PhotonStep(eager.medium.View(), photon, histogram, &eager.grid); });
  totals.replayed += Clock::now() - start;
  if (again.length != traced.length)
    throw std::logic_error("the replay is not PathTracer's path " + std::to_string(path));
  totals.steps += again.steps;
}

Totals Walk(Generator generator, const Parameters& parameters, long paths) {
  MediaSource media;
  media.generator = generator;
  media.seed = MediaSeed;
  PathTracer tracer(parameters, SearchMethod::Grid, media);
  std::optional<LazyMedia> lazy;
  std::optional<EagerMedium> eager;
  if (generator == Generator::Lazy) {
    lazy.emplace(LazyMedium(parameters, MediaSeed, std::numeric_limits<std::size_t>::max()),
                 LazyMedium(parameters, MediaSeed));
  } else {
    eager.emplace();
    eager->media = media;
  }
  tracer.Trace(0);  // the warm-up
  Totals totals;
  for (std::int64_t path = 1; path <= paths; ++path) {
    const auto start = Clock::now();
    const PathRecord record = tracer.Trace(path);
    totals.traced += Clock::now() - start;
    if (lazy) {
      Replay(*lazy, parameters, path, record, totals);
    } else {
      Replay(*eager, parameters, path, record, totals);
    }
  }
  if (lazy) {
    totals.wholeBytes = lazy->whole.Footprint();
    totals.boundedBytes = lazy->bounded.Footprint();
  }
  return totals;
}

void Print(std::string_view name, const Parameters& parameters, long paths, const Totals& totals, bool lazy) {
  const auto count = static_cast<double>(paths), steps = static_cast<double>(totals.steps);
  std::printf("generator=%.*s paths=%ld scatterers=%lld steps=%.2f us_path=%.3f ns_step=%.2f",
              static_cast<int>(name.size()), name.data(), paths, static_cast<long long>(parameters.scatterers),
              steps / count, Nanoseconds(totals.traced) / 1e3 / count, Nanoseconds(totals.traced) / steps);
  if (lazy) {
    std::printf(" cells_path=%.1f replay_ns_step=%.2f whole_mb=%.1f bounded_mb=%.1f\n",
                static_cast<double>(totals.cells) / count, Nanoseconds(totals.replayed) / steps,
                static_cast<double>(totals.wholeBytes) / (1 << 20),
                static_cast<double>(totals.boundedBytes) / (1 << 20));
  } else {
    std::printf(" cells_path=na replay_ns_step=%.2f whole_mb=na bounded_mb=na\n", Nanoseconds(totals.replayed) / steps);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Generator> generator = argc >= 3 ? GeneratorNamed(argv[1]) : std::nullopt;
  const long paths = argc >= 3 ? std::atol(argv[2]) : 0;
  if ((argc != 3 && argc != 6 && argc != 9) || !generator || paths <= 0) {
    std::fprintf(stderr,
                 "usage: lazy_walk lcg|philox|lazy PATHS "
                 "[SCATTERERS RADIUS SIZE | SCATTERERS RADIUS LX LY L WALL_REFLECTION]\n");
    return 2;
  }
  try {
    const Parameters parameters = ReadMedium(argc, argv);
    const Totals totals = Walk(*generator, parameters, paths);
    Print(argv[1], parameters, paths, totals, *generator == Generator::Lazy);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lazy_walk: %s\n", error.what());
    return 1;
  }
  return 0;
}
