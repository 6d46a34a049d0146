/*
 * Turns the Python keyword arguments into the simulation's Parameters and RunOptions. Any
 * ValueError it raises opens its message with the keyword and value as the caller wrote them.
 * Source, entry, beam radius, absorption and sphere reflectivity are first written as shortest
 * round-trip text, then pass through the same per-option checks and conversion the batch runner
 * applies to its option text. Over merges two partial argument sets field by field, MediumOf fills
 * the gaps with defaults, and ReadArguments checks and converts the result in a set order.
 * Help-text builders splice the current defaults and limits into the keyword descriptions.
 */
#include "python/arguments.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <thread>

#include "simulation/config/parameter_list.h"
#include "simulation/medium/lazy_layout.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim::python {
namespace {

// Shortest text that reads back as the same double: -100, 2.5, inf, nan.
std::string Number(double value) {
  // std::to_chars with no format writes the shortest text that reads back exactly, and 64 bytes is
  // room enough for any double.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // The text ends where to_chars stopped writing, at result.ptr.
  return std::string(buffer, result.ptr);
}

std::string TripleText(const Triple& t) { return "(" + Number(t[0]) + ", " + Number(t[1]) + ", " + Number(t[2]) + ")"; }

// "cavity=(-100, 100, 100)": the keyword at fault as the caller wrote it.
std::string Named(ParameterField field, const MediumArguments& medium) {
  // Lx, Ly and L all come from the one cavity keyword, so a fault in any of them names the whole
  // triple.
  switch (field) {
    case ParameterField::Scatterers:
      return "scatterers=" + std::to_string(medium.scatterers);
    case ParameterField::Radius:
      return "radius=" + Number(medium.radius);
    case ParameterField::Lx:
    case ParameterField::Ly:
    case ParameterField::L:
      return "cavity=" + TripleText(medium.cavity);
    case ParameterField::WallReflection:
      return "wall_reflection=" + Number(medium.wallReflection);
    case ParameterField::OutputReflection:
      return "output_reflection=" + Number(medium.outputReflection);
    // Direction leaves the switch for the return after it, which also covers any value the cases
    // do not list.
    case ParameterField::Direction:
      break;
  }
  return "direction=" + TripleText(medium.direction);
}

std::string CoordinateText(const std::optional<double>& coordinate) {
  return coordinate ? Number(*coordinate) : "None";
}

std::string EntryText(const Entry& entry) {
  return "(" + CoordinateText(entry[0]) + ", " + CoordinateText(entry[1]) + ")";
}

// The keyword that gives the value of a source's or the absorption's key.
std::string NamedByKey(std::string_view key, const MediumArguments& medium) {
  // repr shows the source quoted as Python would, for example 'pencil'.
  if (key == "source") return "source=" + py::repr(py::str(medium.source)).cast<std::string>();
  // A fault in either coordinate names the whole entry pair.
  if (key == "entry_x" || key == "entry_y") return "entry=" + EntryText(medium.entry);
  if (key == "beam_radius") return "beam_radius=" + Number(medium.beamRadius);
  if (key == "absorption") return "absorption=" + Number(medium.absorption);
  // Any key not matched above is taken as sphere_reflectivity.
  return "sphere_reflectivity=" + Number(medium.sphereReflectivity);
}

// Each value checked and converted as the batch runner checks and converts
// its option's text, the shortest that reads back as the value; an entry
// coordinate of None is left empty, the centre.
void ReadSourceAndAbsorption(const MediumArguments& medium, Parameters& parameters) {
  // Each value is checked and converted alone in this order; only once all are in parameters does
  // FindSourceFault judge them together.
  const std::pair<std::string_view, std::string> texts[] = {
      {"source", medium.source},
      {"entry_x", medium.entry[0] ? FormatShortest(*medium.entry[0]) : ""},
      {"entry_y", medium.entry[1] ? FormatShortest(*medium.entry[1]) : ""},
      {"beam_radius", FormatShortest(medium.beamRadius)},
      {"absorption", FormatShortest(medium.absorption)},
      {"sphere_reflectivity", FormatShortest(medium.sphereReflectivity)}};
  for (const auto& [key, text] : texts) {
    // FindParameter's result is dereferenced unchecked, so each key here must be one it knows.
    if (const std::optional<std::string> fault = FaultOfText(*FindParameter(key), text)) {
      throw py::value_error(NamedByKey(key, medium) + ": " + *fault);
    }
    ConvertSourceOrAbsorption(key, text, parameters);
  }
  if (const std::optional<SourceFault> fault = FindSourceFault(parameters)) {
    throw py::value_error(NamedByKey(fault->key, medium) + ": " + fault->reason);
  }
}

}  // namespace

// Reads only the two absorption values. Every other source keyword keeps its default, and the
// cavity is the default one with both reflections 0, so the shared source checks see defaults for
// everything but these two values.
Absorption ReadAbsorption(double absorption, double sphereReflectivity) {
  MediumArguments medium;
  medium.absorption = absorption;
  medium.sphereReflectivity = sphereReflectivity;
  Parameters parameters;
  parameters.cavity = {medium.cavity[0], medium.cavity[1], medium.cavity[2], 0.0, 0.0};
  ReadSourceAndAbsorption(medium, parameters);
  // Only the absorption part of the converted parameters is kept.
  return parameters.absorption;
}

namespace {

MediaSource ReadMedia(const MediumArguments& medium) {
  // GeneratorNamed gives nothing for an unknown name, which raises with the three accepted names.
  const std::optional<Generator> generator = GeneratorNamed(medium.generator);
  if (!generator) {
    throw py::value_error("generator='" + medium.generator + "': the generator must be 'lcg', 'philox' or 'lazy'");
  }
  // A generator that refuses a seed raises only when one was given; a seed of None passes and
  // becomes 0 below.
  if (const std::optional<std::string> fault = FaultOfSeedFor(*generator); fault && medium.seed) {
    throw py::value_error("seed=" + std::to_string(*medium.seed) + ": " + *fault);
  }
  return {*generator, {}, medium.seed.value_or(0)};
}

// The count held to the cap of the generator `media` come from.
Parameters ReadParameters(const MediumArguments& medium, const MediaSource& media) {
  Parameters parameters;
  parameters.scatterers = medium.scatterers;
  parameters.radius = medium.radius;
  parameters.cavity = {medium.cavity[0], medium.cavity[1], medium.cavity[2], medium.wallReflection,
                       medium.outputReflection};
  parameters.direction = {medium.direction[0], medium.direction[1], medium.direction[2]};
  // The cap on scatterers depends on the generator, which is why ReadMedia must run before this.
  const ScattererCap cap = ScattererCapOf(media.generator);
  // Plain value checks come first, then source and absorption, and then the lazy medium's own
  // checks, for the lazy generator only; the first fault found is the one reported.
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters, cap)) {
    throw py::value_error(Named(fault->field, medium) + ": " + fault->reason);
  }
  ReadSourceAndAbsorption(medium, parameters);
  if (media.generator == Generator::Lazy) {
    if (const std::optional<ParameterFault> fault = LazyMediumFault(parameters)) {
      throw py::value_error(Named(fault->field, medium) + ": " + fault->reason);
    }
  }
  return parameters;
}

int ReadThreads(const std::optional<int>& threads) {
  // hardware_concurrency may report 0 when it cannot tell, and max keeps at least one thread.
  if (!threads) return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (*threads < 1 || *threads > MaxThreads) {
    throw py::value_error("threads=" + std::to_string(*threads) + ": the number of threads must be from 1 to " +
                          std::to_string(MaxThreads));
  }
  return *threads;
}

SearchMethod ReadSearch(const std::string& search, const MediaSource& media) {
  if (search == "grid") return SearchMethod::Grid;
  // Any text but 'grid' and 'brute' raises here, before the lazy check.
  if (search != "brute") throw py::value_error("search='" + search + "': the search must be 'grid' or 'brute'");
  if (media.generator == Generator::Lazy) {
    throw py::value_error("search='brute': a lazy medium is drawn only near the photon, which the grid alone finds");
  }
  return SearchMethod::BruteForce;
}

std::int32_t ReadMaxScatterings(std::int64_t maxScatterings) {
  // The check runs on the 64-bit value before narrowing, so 2^31 raises instead of wrapping to a
  // negative int32.
  constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
  if (maxScatterings < 1 || maxScatterings > most) {
    throw py::value_error("max_scatterings=" + std::to_string(maxScatterings) +
                          ": the scattering limit must be from 1 to " + std::to_string(most));
  }
  return static_cast<std::int32_t>(maxScatterings);
}

// In the runners' words: as --paths, at least 1.
void CheckPathRange(const PathArguments& paths) {
  // The first path's text is built once, under the caller's keyword firstName, for both messages
  // below.
  const std::string first = std::string(paths.firstName) + "=" + std::to_string(paths.first);
  const std::string count = std::to_string(paths.count);
  // The count is checked as text under the rule of the paths option, so run() and the command line
  // refuse the same counts.
  if (const std::optional<std::string> fault = FaultOfText(*FindParameter("paths"), count)) {
    throw py::value_error("paths=" + count + ": " + *fault);
  }
  if (paths.first < 0) throw py::value_error(first + ": a path number must be 0 or more");
  // Only a first of 0 or more reaches FaultOfPathRange.
  if (const std::optional<std::string> fault = FaultOfPathRange(paths.first, paths.count)) {
    throw py::value_error(first + ": " + *fault);
  }
}

// Every target must hold; an empty sequence asks for none.
std::vector<PrecisionTarget> ReadUntil(const UntilArgument& until) {
  // None asks for no targets, and a single string is treated as a one-element sequence.
  if (!until) return {};
  const auto* one = std::get_if<std::string>(&*until);
  const std::vector<std::string> texts = one ? std::vector<std::string>{*one} : std::get<std::vector<std::string>>(*until);
  std::vector<PrecisionTarget> targets;
  for (const std::string& text : texts) {
    try {
      targets.push_back(ParsePrecisionTarget(text));
    } catch (const SimulationError& error) {
      // The message shows the whole until argument by repr, not only the text that failed:
      // until=['x', 'y'] even when 'y' alone is bad.
      throw py::value_error("until=" + py::repr(py::cast(*until)).cast<std::string>() + ": " + error.what());
    }
  }
  return targets;
}

}  // namespace

GivenArguments Over(const GivenArguments& given, const GivenArguments& fallback) {
  // Each field keeps the given value when it is set and takes the fallback's otherwise: a given
  // radius of None over a fallback radius of 2 gives 2, and both None stays None.
  const auto either = [](const auto& value, const auto& other) { return value ? value : other; };
  return {either(given.scatterers, fallback.scatterers),
          either(given.radius, fallback.radius),
          either(given.cavity, fallback.cavity),
          either(given.direction, fallback.direction),
          either(given.generator, fallback.generator),
          either(given.seed, fallback.seed),
          either(given.wallReflection, fallback.wallReflection),
          either(given.outputReflection, fallback.outputReflection),
          either(given.source, fallback.source),
          either(given.entry, fallback.entry),
          either(given.beamRadius, fallback.beamRadius),
          either(given.absorption, fallback.absorption),
          either(given.sphereReflectivity, fallback.sphereReflectivity),
          either(given.paths, fallback.paths),
          either(given.firstPath, fallback.firstPath),
          either(given.maxScatterings, fallback.maxScatterings),
          either(given.until, fallback.until)};
}

// seed alone stays optional, since ReadMedia turns None into 0 and refuses only a seed that was
// given.
MediumArguments MediumOf(const GivenArguments& given) {
  const MediumArguments defaults;
  return {given.scatterers.value_or(defaults.scatterers),
          given.radius.value_or(defaults.radius),
          given.cavity.value_or(defaults.cavity),
          given.direction.value_or(defaults.direction),
          given.generator.value_or(defaults.generator),
          given.seed,
          given.wallReflection.value_or(defaults.wallReflection),
          given.outputReflection.value_or(defaults.outputReflection),
          given.source.value_or(defaults.source),
          given.entry.value_or(defaults.entry),
          given.beamRadius.value_or(defaults.beamRadius),
          given.absorption.value_or(defaults.absorption),
          given.sphereReflectivity.value_or(defaults.sphereReflectivity)};
}

RunSetUp ReadArguments(const MediumArguments& medium, const PathArguments& paths) {
  // ReadMedia runs first because the generator decides the scatterer cap and the allowed search.
  // The path, thread, search, limit and target checks follow in that order, so the first fault
  // raised follows that order too.
  RunSetUp setUp;
  setUp.options.media = ReadMedia(medium);
  setUp.parameters = ReadParameters(medium, setUp.options.media);
  CheckPathRange(paths);
  setUp.options.first = paths.first;
  setUp.options.count = paths.count;
  setUp.options.threads = ReadThreads(paths.threads);
  setUp.options.search = ReadSearch(paths.search, setUp.options.media);
  setUp.options.maxScatterings = ReadMaxScatterings(paths.maxScatterings);
  setUp.options.until = ReadUntil(paths.until);
  return setUp;
}

// The text is built at each call from MediumArguments' defaults and the length and direction
// limits, so it follows them.
std::string MediumKeywordsHelp() {
  const MediumArguments defaults;
  return R"(    scatterers: number of spheres N, from 0 to 1000000, or to 2^53 with
        "lazy"; default )" + std::to_string(defaults.scatterers) + R"(.
    radius: sphere radius R, from 0 to )" + Number(MaxLength) + "; default " + Number(defaults.radius) + R"(.
    cavity: (Lx, Ly, L), the box [0, Lx] x [0, Ly] x [0, L]; z is the
        transport axis. Each size above 0 and at most )" + Number(MaxLength) + R"(;
        default )" + TripleText(defaults.cavity) + R"(.
    direction: (dx, dy, dz), the photon's initial direction, used as given
        (not normalised); each component 0 or from )" + Number(MinDirectionComponent) + " to " +
         Number(MaxDirectionComponent) + R"(
        in size, not all 0; default )" + TripleText(defaults.direction) + R"(.
    generator: where the media come from: "lcg", the window's generator
        (path k's medium follows path k - 1's; its period of 2^32 draws
        repeats the media after 2^32 / (3 N) paths), "philox"
        (Philox4x32-10: path k's medium depends only on the seed and k, and
        never repeats) or "lazy" (keyed by the seed and k as "philox", but
        only the spheres near the photon are ever drawn: N may reach 2^53
        and a path's cost does not grow with N; searched by the grid
        alone); default ")" + defaults.generator + R"(".
    seed: the generator's key, from 0 to 2**64 - 1 (None: 0); only with
        "philox" or "lazy".
    wall_reflection: the share of the weight the four side walls reflect,
        from 0 to 1; 0 ends a path there; default )" + Number(defaults.wallReflection) + R"(.
    output_reflection: the share the output surface z = L reflects, from 0
        to 1; default )" + Number(defaults.outputReflection) + R"(. The incident face z = 0 reflects nothing.
        With both 0 every result is what it is without walls that reflect.
    source: how photons enter z = 0: "pencil" at the entry point along
        direction, "disc" uniform over a disc of radius beam_radius about
        it, "gaussian" a Gaussian profile of 1/e^2 radius beam_radius about
        it, cut at twice that, or "lambertian" uniform over the whole face,
        cosine-weighted about +z (direction and entry unused); default
        ")" + defaults.source + R"(". A photon of the last three that enters inside a sphere is
        reflected off its surface, cut flat by the face, and leaves
        through z = 0 at length 0. Each path draws its entry from its own
        generator, so slices stay exact.
    entry: (x, y) on z = 0, inside the face, either None for the centre
        Lx/2 or Ly/2; default None, the centre.
    beam_radius: from 0; the disc, or the Gaussian's of radius 2 W, must
        fit on the face; default )" + Number(defaults.beamRadius) + R"(.
    absorption: the host's absorption coefficient MU_A per unit length,
        from 0 to )" + Number(MaxLength) + R"(: each exit keeps exp(-MU_A x its path length) of
        its share; default )" + Number(defaults.absorption) + R"(.
    sphere_reflectivity: the share RHO of the weight each reflection off a
        sphere keeps, from 0 to 1; default )" + Number(defaults.sphereReflectivity) + R"(. With absorption, a
        path whose weight falls below 1e-6 ends there, its rest cut off.)";
}

// None stays None; otherwise the result is a tuple of the two coordinates, each a float or None.
py::object EntryObject(const std::optional<Entry>& entry) {
  if (!entry) return py::none();
  return py::make_tuple(py::cast((*entry)[0]), py::cast((*entry)[1]));
}

// The range quoted, 1 to 2147483647, is the one ReadMaxScatterings enforces.
std::string MaxScatteringsHelp() {
  return R"(    max_scatterings: a path that reaches this many scatterings ends there,
        trapped, from 1 to 2147483647; default )" + std::to_string(DefaultMaxScatterings) + R"(. A photon can be
        caught for ever in a pocket the spheres close off, most often among
        dense spheres (n R^3 near 0.83 and above, n = N / (Lx Ly L)).)";
}

}  // namespace photonsim::python
