#include "python/arguments.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <thread>

#include "simulation/simulation_error.h"

namespace photonsim::python {
namespace {

// Shortest text that reads back as the same double: -100, 2.5, inf, nan.
std::string Number(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string TripleText(const Triple& t) { return "(" + Number(t[0]) + ", " + Number(t[1]) + ", " + Number(t[2]) + ")"; }

// "cavity=(-100, 100, 100)": the keyword at fault as the caller wrote it.
std::string Named(ParameterField field, const MediumArguments& medium) {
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
    case ParameterField::Direction:
      break;
  }
  return "direction=" + TripleText(medium.direction);
}

Parameters ReadParameters(const MediumArguments& medium) {
  Parameters parameters;
  // Any count out of range stays out of range in 32 bits, for the engine to name.
  parameters.scatterers = static_cast<std::int32_t>(std::clamp<std::int64_t>(medium.scatterers, -1, MaxScatterers + 1));
  parameters.radius = medium.radius;
  parameters.cavity = {medium.cavity[0], medium.cavity[1], medium.cavity[2], medium.wallReflection,
                       medium.outputReflection};
  parameters.direction = {medium.direction[0], medium.direction[1], medium.direction[2]};
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters)) {
    throw py::value_error(Named(fault->field, medium) + ": " + fault->reason);
  }
  return parameters;
}

MediaSource ReadMedia(const MediumArguments& medium) {
  MediaSource media;
  if (medium.generator == "philox") {
    media.generator = Generator::Philox;
    media.seed = medium.seed.value_or(0);
  } else if (medium.generator != "lcg") {
    throw py::value_error("generator='" + medium.generator + "': the generator must be 'lcg' or 'philox'");
  } else if (medium.seed) {
    throw py::value_error("seed=" + std::to_string(*medium.seed) +
                          ": a seed needs generator='philox'; the lcg generator always starts afresh");
  }
  return media;
}

int ReadThreads(const std::optional<int>& threads) {
  if (!threads) return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (*threads < 1 || *threads > MaxThreads) {
    throw py::value_error("threads=" + std::to_string(*threads) + ": the number of threads must be from 1 to " +
                          std::to_string(MaxThreads));
  }
  return *threads;
}

SearchMethod ReadSearch(const std::string& search) {
  if (search == "grid") return SearchMethod::Grid;
  if (search == "brute") return SearchMethod::BruteForce;
  throw py::value_error("search='" + search + "': the search must be 'grid' or 'brute'");
}

std::int32_t ReadMaxScatterings(std::int64_t maxScatterings) {
  constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
  if (maxScatterings < 1 || maxScatterings > most) {
    throw py::value_error("max_scatterings=" + std::to_string(maxScatterings) +
                          ": the scattering limit must be from 1 to " + std::to_string(most));
  }
  return static_cast<std::int32_t>(maxScatterings);
}

void CheckPathRange(const PathArguments& paths) {
  const std::string first = std::string(paths.firstName) + "=" + std::to_string(paths.first);
  if (paths.count < 0) {
    throw py::value_error("paths=" + std::to_string(paths.count) + ": the number of paths must be 0 or more");
  }
  if (paths.first < 0) throw py::value_error(first + ": a path number must be 0 or more");
  if (paths.first > std::numeric_limits<std::int64_t>::max() - paths.count) {
    throw py::value_error(first + ": the last path's number must be below 2**63");
  }
}

// Every target must hold; an empty sequence asks for none.
std::vector<PrecisionTarget> ReadUntil(const UntilArgument& until) {
  if (!until) return {};
  const auto* one = std::get_if<std::string>(&*until);
  const std::vector<std::string> texts = one ? std::vector<std::string>{*one} : std::get<std::vector<std::string>>(*until);
  std::vector<PrecisionTarget> targets;
  for (const std::string& text : texts) {
    try {
      targets.push_back(ParsePrecisionTarget(text));
    } catch (const SimulationError& error) {
      throw py::value_error("until=" + py::repr(py::cast(*until)).cast<std::string>() + ": " + error.what());
    }
  }
  return targets;
}

}  // namespace

RunSetUp ReadArguments(const MediumArguments& medium, const PathArguments& paths) {
  RunSetUp setUp;
  setUp.parameters = ReadParameters(medium);
  CheckPathRange(paths);
  setUp.options.first = paths.first;
  setUp.options.count = paths.count;
  setUp.options.threads = ReadThreads(paths.threads);
  setUp.options.search = ReadSearch(paths.search);
  setUp.options.maxScatterings = ReadMaxScatterings(paths.maxScatterings);
  setUp.options.media = ReadMedia(medium);
  setUp.options.until = ReadUntil(paths.until);
  return setUp;
}

}  // namespace photonsim::python
