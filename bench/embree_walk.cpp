// The engine's walk side by side with the same walk traced by Embree 3, one
// thread each. Path k is traced in path k's medium from MediaSource::Place
// (seed MediaSeed) on both sides: ours by PathTracer, and again timed a
// stretch at a time as bench/path_breakdown.cpp does (placing, building the
// grid, PhotonStep to the end); Embree's over the same centres in float, as
// sphere points whose BVH is built for each path, one rtcIntersect1 a step
// from tnear 0, a filter dropping the sphere just left and any hit leaving a
// sphere. With --generator lazy ours draws the medium only where the photon
// goes, so that its set-up is part of its steps, and Embree's is the same
// medium placed whole. Each round traces paths of its own on both sides;
// times are medians over the rounds, the path figures over all paths.
// Usage: embree_walk [--generator philox|lazy] [--medium defaults|large|slab] [--paths N] [--rounds N]
// Prints a line a medium of space-separated key=value fields: medium,
// generator, paths (a round's), rounds; then ours_ and embree_ of: ns_step
// (the steps' time over the steps; ours lazy: a whole path's), place_us,
// build_us and setup_us (µs a path placing the medium, building over it,
// both; ours lazy: na), path_us (a whole path; ours is PathTracer::Trace's),
// steps (a path); ns_step_ratio, setup_us_ratio and path_us_ratio (ours over
// Embree's); length and scatterings (means a path), each with _se (its
// standard error); length_z and scatterings_z (the mean paired difference
// over its standard error); trapped (paths).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/embree_scene.h"
#include "simulation/path/media_source.h"
#include "simulation/path/path_tracer.h"

namespace {

using namespace photonsim;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MediaSeed = 1;

struct GeneratorName {
  std::string_view name;
  Generator generator;
};
constexpr GeneratorName Generators[] = {{"philox", Generator::Philox}, {"lazy", Generator::Lazy}};

struct BenchMedium {
  std::string_view name;
  ParameterTexts texts;
  long paths;  // a round's, by default
};

BenchMedium Defaults() { return {"defaults", {}, 2000}; }
BenchMedium Large() {
  BenchMedium large{"large", {}, 100};
  large.texts.scatterers = "100000";
  large.texts.lx = large.texts.ly = large.texts.l = "300";
  return large;
}
BenchMedium MirrorSlab() {
  BenchMedium slab{"slab", {}, 1000};
  slab.texts.lx = slab.texts.ly = "50";
  slab.texts.l = "400";
  slab.texts.wallReflection = "1";
  return slab;
}

struct Options {
  GeneratorName generator = Generators[0];
  std::string medium;  // empty: every one
  long paths = 0;      // 0: each medium's own
  int rounds = 5;
};

[[noreturn]] void Refuse(const std::string& why) {
  std::fprintf(stderr,
               "embree_walk: %s\nusage: embree_walk [--generator philox|lazy] [--medium defaults|large|slab] "
               "[--paths N] [--rounds N]\n",
               why.c_str());
  std::exit(2);
}

// Caps that keep every path number, round times paths, far inside a long.
constexpr long MostPaths = 1000000000, MostRounds = 1000;

long PositiveCount(const char* text, long most) {
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || count <= 0 || count > most) {
    Refuse(std::string("not a count from 1 to ") + std::to_string(most) + ": " + text);
  }
  return count;
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 == argc) Refuse("no value after " + std::string(option));
    const std::string value = argv[i + 1];
    if (option == "--generator") {
      const auto* chosen = std::find_if(std::begin(Generators), std::end(Generators),
                                        [&](const GeneratorName& generator) { return generator.name == value; });
      if (chosen == std::end(Generators)) Refuse("unknown generator " + value);
      options.generator = *chosen;
    } else if (option == "--medium") {
      options.medium = value;
    } else if (option == "--paths") {
      options.paths = PositiveCount(value.c_str(), MostPaths);
    } else if (option == "--rounds") {
      options.rounds = static_cast<int>(PositiveCount(value.c_str(), MostRounds));
    } else {
      Refuse("unknown option " + std::string(option));
    }
  }
  return options;
}

// A mean and its standard error, gathered one value at a time (Welford).
class Mean {
 public:
  void Add(double value) {
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (value - mean_);
  }
  double Value() const { return mean_; }
  double StandardError() const {
    return count_ < 2 ? 0.0 : std::sqrt(squares_ / static_cast<double>(count_ - 1) / static_cast<double>(count_));
  }
  double Z() const { return StandardError() > 0 ? mean_ / StandardError() : 0.0; }

 private:
  long count_ = 0;
  double mean_ = 0.0;
  double squares_ = 0.0;
};

// One side's time in one round, and its steps.
struct SideTime {
  Clock::duration place{}, build{}, steps{}, path{};
  std::int64_t stepCount = 0;
};

// The figures of one path on one side.
struct PathFiguresOf {
  double length;
  double scatterings;
  bool trapped;
};

// The figures over all paths, on both sides.
struct Physics {
  Mean oursLength, oursScatterings, embreeLength, embreeScatterings, lengthDifference, scatteringsDifference;
  long oursTrapped = 0, embreeTrapped = 0;

  void Add(const PathFiguresOf& ours, const PathFiguresOf& embree) {
    oursLength.Add(ours.length);
    oursScatterings.Add(ours.scatterings);
    embreeLength.Add(embree.length);
    embreeScatterings.Add(embree.scatterings);
    lengthDifference.Add(embree.length - ours.length);
    scatteringsDifference.Add(embree.scatterings - ours.scatterings);
    oursTrapped += ours.trapped;
    embreeTrapped += embree.trapped;
  }
};

// Our side: path `path` traced by PathTracer; over a whole medium, first
// timed a stretch at a time as PathTracer steps it, which must give the same
// path; over a lazy one, whose set-up is part of its steps, traced again
// untimed to count them.
class OurSide {
 public:
  OurSide(const Parameters& parameters, const MediaSource& media)
      : parameters_(parameters),
        media_(media),
        lazy_(media.generator == Generator::Lazy),
        tracer_(parameters, SearchMethod::Grid, media) {}

  PathFiguresOf Trace(std::int64_t path, SideTime& time) {
    const std::optional<Photon> stepped = lazy_ ? std::nullopt : std::optional(TimeStretches(path, time));
    const auto start = Clock::now();
    const PathRecord record = tracer_.Trace(path);
    time.path += Clock::now() - start;
    if (stepped && (record.length != stepped->length || record.scatterings != stepped->scatterings)) {
      throw std::logic_error("the steps timed are not PathTracer's path " + std::to_string(path));
    }
    if (lazy_) time.stepCount += StepsOf(path);
    return {record.length, static_cast<double>(record.scatterings), record.outcome == PathOutcome::Trapped};
  }

 private:
  // The photon at the end of path `path`.
  Photon TimeStretches(std::int64_t path, SideTime& time) {
    const auto start = Clock::now();
    media_.Place(medium_, parameters_, path);
    const auto placed = Clock::now();
    grid_.Build(medium_.View());
    const auto built = Clock::now();
    Photon photon = Photon::Entering(parameters_.cavity, parameters_.direction);
    std::int64_t steps = 0;
    do ++steps;
    while (PhotonStep(medium_.View(), photon, histogram_, &grid_).kind != StepKind::WallReached &&
           std::int64_t{photon.scatterings} + photon.wallReflections < DefaultMaxScatterings);
    time.place += placed - start;
    time.build += built - placed;
    time.steps += Clock::now() - built;
    time.stepCount += steps;
    return photon;
  }

  std::int64_t StepsOf(std::int64_t path) {
    std::int64_t steps = 0;
    tracer_.Trace(path, nullptr, [&steps](const StepResult&) { ++steps; });
    return steps;
  }

  Parameters parameters_;
  MediaSource media_;
  bool lazy_;
  PathTracer tracer_;
  Medium medium_;
  ScattererGrid grid_;
  FlightHistogram histogram_{};
};

// Embree's side: path `path`'s medium placed by the same MediaSource.
class EmbreeSide {
 public:
  EmbreeSide(const Parameters& parameters, const MediaSource& media) : parameters_(parameters), media_(media) {}

  PathFiguresOf Trace(std::int64_t path, SideTime& time) {
    const auto start = Clock::now();
    media_.Place(medium_, parameters_, path);
    scene_.Place(medium_.View());
    const auto placed = Clock::now();
    scene_.Build();
    const auto built = Clock::now();
    const EmbreeWalk walk = scene_.Walk(parameters_.cavity, parameters_.direction, DefaultMaxScatterings);
    const auto walked = Clock::now();
    time.place += placed - start;
    time.build += built - placed;
    time.steps += walked - built;
    time.path += walked - start;
    time.stepCount += walk.steps;
    return {walk.length, static_cast<double>(walk.scatterings), walk.trapped};
  }

 private:
  Parameters parameters_;
  MediaSource media_;
  Medium medium_;
  EmbreeScene scene_;
};

double Microseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A figure of each round: ours, Embree's and their ratio; ours and the ratio
// stay empty where ours has no such figure.
struct SideBySide {
  std::vector<double> ours, embree, ratio;
  void Add(std::optional<double> oursValue, double embreeValue) {
    embree.push_back(embreeValue);
    if (!oursValue) return;
    ours.push_back(*oursValue);
    ratio.push_back(*oursValue / embreeValue);
  }
};

struct RoundFigures {
  explicit RoundFigures(bool lazy) : lazy(lazy) {}

  bool lazy;  // ours places the medium as the photon goes: its set-up is part of the steps
  SideBySide nsStep, placeUs, buildUs, setUpUs, pathUs, steps;

  void Add(const SideTime& ours, const SideTime& embree, long paths) {
    const auto perPath = [paths](Clock::duration total) { return Microseconds(total) / static_cast<double>(paths); };
    const auto perStep = [](Clock::duration total, std::int64_t count) {
      return Microseconds(total) * 1e3 / static_cast<double>(count);
    };
    const auto oursSetUp = [&](Clock::duration total) { return lazy ? std::nullopt : std::optional(perPath(total)); };
    nsStep.Add(perStep(lazy ? ours.path : ours.steps, ours.stepCount), perStep(embree.steps, embree.stepCount));
    placeUs.Add(oursSetUp(ours.place), perPath(embree.place));
    buildUs.Add(oursSetUp(ours.build), perPath(embree.build));
    setUpUs.Add(oursSetUp(ours.place + ours.build), perPath(embree.place + embree.build));
    pathUs.Add(perPath(ours.path), perPath(embree.path));
    steps.Add(static_cast<double>(ours.stepCount) / static_cast<double>(paths),
              static_cast<double>(embree.stepCount) / static_cast<double>(paths));
  }
};

// ` key=` and the values' median, or na where there are none.
void PrintMedian(const std::string& key, const char* format, const std::vector<double>& values) {
  std::printf(" %s=", key.c_str());
  if (values.empty()) {
    std::printf("na");
    return;
  }
  std::printf(format, Median(values));
}

void PrintSideBySide(const std::string& name, const char* format, const SideBySide& figure, bool withRatio) {
  PrintMedian("ours_" + name, format, figure.ours);
  PrintMedian("embree_" + name, format, figure.embree);
  if (withRatio) PrintMedian(name + "_ratio", "%.3f", figure.ratio);
}

void PrintMean(const char* name, const Mean& ours, const Mean& embree, const Mean& difference) {
  std::printf(" ours_%s=%.3f ours_%s_se=%.3f embree_%s=%.3f embree_%s_se=%.3f %s_z=%.2f", name, ours.Value(), name,
              ours.StandardError(), name, embree.Value(), name, embree.StandardError(), name, difference.Z());
}

void Compare(const BenchMedium& bench, const Options& options) {
  const Parameters parameters = ConvertParameters(bench.texts);
  MediaSource media;
  media.generator = options.generator.generator;
  media.seed = MediaSeed;
  OurSide ours(parameters, media);
  EmbreeSide embree(parameters, media);
  const long paths = options.paths > 0 ? options.paths : bench.paths;
  // Path 0 allocates the storage that later paths reuse.
  SideTime unused;
  ours.Trace(0, unused);
  embree.Trace(0, unused);
  Physics physics;
  RoundFigures figures(options.generator.generator == Generator::Lazy);
  for (int round = 0; round < options.rounds; ++round) {
    SideTime oursTime, embreeTime;
    for (long path = round * paths + 1; path <= (round + 1) * paths; ++path) {
      const PathFiguresOf oursPath = ours.Trace(path, oursTime);
      physics.Add(oursPath, embree.Trace(path, embreeTime));
    }
    figures.Add(oursTime, embreeTime, paths);
  }
  std::printf("medium=%.*s generator=%.*s paths=%ld rounds=%d", static_cast<int>(bench.name.size()), bench.name.data(),
              static_cast<int>(options.generator.name.size()), options.generator.name.data(), paths, options.rounds);
  PrintSideBySide("ns_step", "%.1f", figures.nsStep, true);
  PrintSideBySide("place_us", "%.2f", figures.placeUs, false);
  PrintSideBySide("build_us", "%.2f", figures.buildUs, false);
  PrintSideBySide("setup_us", "%.2f", figures.setUpUs, true);
  PrintSideBySide("path_us", "%.2f", figures.pathUs, true);
  PrintSideBySide("steps", "%.2f", figures.steps, false);
  PrintMean("length", physics.oursLength, physics.embreeLength, physics.lengthDifference);
  PrintMean("scatterings", physics.oursScatterings, physics.embreeScatterings, physics.scatteringsDifference);
  std::printf(" ours_trapped=%ld embree_trapped=%ld\n", physics.oursTrapped, physics.embreeTrapped);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  const BenchMedium media[] = {Defaults(), Large(), MirrorSlab()};
  bool compared = false;
  try {
    for (const BenchMedium& bench : media) {
      if (!options.medium.empty() && options.medium != bench.name) continue;
      Compare(bench, options);
      compared = true;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "embree_walk: %s\n", error.what());
    return 1;
  }
  if (!compared) Refuse("unknown medium " + options.medium);
  return 0;
}
