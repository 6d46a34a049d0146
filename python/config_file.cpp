#include "python/config_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

#include "simulation/config/parameter_file.h"
#include "simulation/files/run_file.h"
#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim::python {
namespace {

// The file's text of each key it gives.
using Settings = std::map<std::string_view, std::string>;

template <typename Number>
std::optional<Number> Whole(const Settings& file, std::string_view key) {
  const auto found = file.find(key);
  if (found == file.end()) return std::nullopt;
  const std::string& text = found->second;
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw SimulationError(std::string(key) + ": '" + text + "' is not a whole number");
  }
  return number;
}

std::optional<double> Real(const Settings& file, std::string_view key) {
  const auto found = file.find(key);
  if (found == file.end()) return std::nullopt;
  return TextToFloat(found->second);
}

// The three keys' values, each the file leaves out at its default; none
// when it gives none of them.
std::optional<Triple> TripleOf(const Settings& file, const std::array<std::string_view, 3>& keys,
                               const Triple& defaults) {
  if (std::none_of(keys.begin(), keys.end(), [&file](std::string_view key) { return file.contains(key); })) {
    return std::nullopt;
  }
  Triple triple = defaults;
  for (std::size_t i = 0; i < keys.size(); ++i) triple[i] = Real(file, keys[i]).value_or(defaults[i]);
  return triple;
}

GivenArguments ArgumentsOf(const Settings& file) {
  const MediumArguments defaults;
  GivenArguments given;
  given.scatterers = Whole<std::int64_t>(file, "scatterers");
  given.radius = Real(file, "radius");
  given.cavity = TripleOf(file, {"lx", "ly", "l"}, defaults.cavity);
  given.direction = TripleOf(file, {"xd", "yd", "zd"}, defaults.direction);
  if (file.contains("generator")) given.generator = file.at("generator");
  // As for photonsim-batch, a seed of 0 is Philox's default key and asks for no generator.
  if (const auto seed = Whole<std::uint64_t>(file, "seed"); seed && *seed != 0) given.seed = seed;
  given.wallReflection = Real(file, "wall_reflection");
  given.outputReflection = Real(file, "output_reflection");
  if (file.contains("source")) given.source = file.at("source");
  // A coordinate the file leaves out is the centre's.
  if (file.contains("entry_x") || file.contains("entry_y")) {
    given.entry = Entry{Real(file, "entry_x"), Real(file, "entry_y")};
  }
  given.beamRadius = Real(file, "beam_radius");
  given.absorption = Real(file, "absorption");
  given.sphereReflectivity = Real(file, "sphere_reflectivity");
  given.paths = Whole<std::int64_t>(file, "paths");
  given.firstPath = Whole<std::int64_t>(file, "first_path");
  given.maxScatterings = Whole<std::int64_t>(file, "max_scatterings");
  if (file.contains("until")) {
    std::istringstream words(file.at("until"));
    std::vector<std::string> targets;
    for (std::string word; words >> word;) targets.push_back(word);
    given.until = targets;
  }
  return given;
}

}  // namespace

GivenArguments ReadConfig(const std::filesystem::path& config) {
  const std::string name = config.string();
  try {
    Settings file;
    for (const ParameterSetting& setting : ReadParameterFile(ParameterFileTextOf(name), name)) {
      file[setting.parameter->key] = setting.text;
    }
    return ArgumentsOf(file);
  } catch (const SimulationError& error) {
    throw py::value_error("config=" + py::repr(py::str(name)).cast<std::string>() + ": " + error.what());
  }
}

}  // namespace photonsim::python
