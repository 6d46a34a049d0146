/*
 * Turns a parameter file into run()'s keyword arguments and checks it against the keywords the
 * call gave. ReadConfig first writes the given keywords as parameter settings through
 * KeywordSettings. It then reads the file's settings and adds each one to the check only where no
 * keyword gives that key, so the call's value is the one checked. The file's texts are collected
 * by key, and ArgumentsOf parses them into a GivenArguments whose keys the file leaves out stay
 * none. Any SimulationError along the way is raised again as ValueError, prefixed with the file's
 * name.
 */
#include "python/config_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "simulation/config/parameter_file.h"
#include "simulation/config/parameter_list.h"
#include "simulation/files/run_file.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim::python {
namespace {

// The file's text of each key it gives.
using Settings = std::map<std::string_view, std::string>;

// The whole text must be used, so '12abc', '1.5' or an empty text throws, as does a value too big
// for Number (from_chars reports result_out_of_range) or, for the unsigned seed, a negative one. A
// key that is missing gives none.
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
  // With defaults (100, 100, 100) and a file that gives only ly as 50, the result is (100, 50,
  // 100). When none of the three keys is there, the triple stays none, so it does not count as
  // given.
  if (std::none_of(keys.begin(), keys.end(), [&file](std::string_view key) { return file.contains(key); })) {
    return std::nullopt;
  }
  Triple triple = defaults;
  for (std::size_t i = 0; i < keys.size(); ++i) triple[i] = Real(file, keys[i]).value_or(defaults[i]);
  return triple;
}

// Each key the file lacks stays none. generator and source are kept as the file's own text and are
// not parsed here.
GivenArguments ArgumentsOf(const Settings& file) {
  const MediumArguments defaults;
  GivenArguments given;
  given.scatterers = Whole<std::int64_t>(file, "scatterers");
  given.radius = Real(file, "radius");
  given.cavity = TripleOf(file, {"lx", "ly", "l"}, defaults.cavity);
  given.direction = TripleOf(file, {"xd", "yd", "zd"}, defaults.direction);
  if (file.contains("generator")) given.generator = file.at("generator");
  given.seed = Whole<std::uint64_t>(file, "seed");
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
  // The text is split on whitespace, so 'A:0.1 B:0.2' gives two targets. The result is always
  // stored as a list, even for one word.
  if (file.contains("until")) {
    std::istringstream words(file.at("until"));
    std::vector<std::string> targets;
    for (std::string word; words >> word;) targets.push_back(word);
    given.until = targets;
  }
  return given;
}

// The keywords' values as a parameter file's texts, of line 0: given
// beside the file.
class KeywordSettings {
 public:
  // Reals are written with FormatShortest, whole numbers with to_string. An entry coordinate of
  // None becomes empty text, which marks the centre, as in ArgumentsOf.
  KeywordSettings(const GivenArguments& keywords, const std::optional<ParameterSetting>& swept) {
    const auto real = [](const std::optional<double>& value) {
      return value ? std::optional<std::string>(FormatShortest(*value)) : std::nullopt;
    };
    const auto whole = [](const auto& value) {
      return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    };
    Add("scatterers", whole(keywords.scatterers));
    Add("radius", real(keywords.radius));
    AddTriple({"lx", "ly", "l"}, keywords.cavity);
    AddTriple({"xd", "yd", "zd"}, keywords.direction);
    Add("generator", keywords.generator);
    Add("seed", whole(keywords.seed));
    Add("wall_reflection", real(keywords.wallReflection));
    Add("output_reflection", real(keywords.outputReflection));
    Add("source", keywords.source);
    if (keywords.entry) {
      Add("entry_x", real((*keywords.entry)[0]).value_or(""));
      Add("entry_y", real((*keywords.entry)[1]).value_or(""));
    }
    Add("beam_radius", real(keywords.beamRadius));
    Add("absorption", real(keywords.absorption));
    Add("sphere_reflectivity", real(keywords.sphereReflectivity));
    Add("paths", whole(keywords.paths));
    Add("first_path", whole(keywords.firstPath));
    Add("max_scatterings", whole(keywords.maxScatterings));
    // A single string or a list is joined with single spaces, the form ArgumentsOf splits again.
    if (keywords.until) {
      const auto* one = std::get_if<std::string>(&*keywords.until);
      std::string words;
      for (const std::string& word : one ? std::vector<std::string>{*one} : std::get<1>(*keywords.until)) {
        words += (words.empty() ? "" : " ") + word;
      }
      Add("until", words);
    }
    // Any keyword setting of the swept parameter is dropped in favour of the sweep's first value,
    // so each parameter appears once.
    if (swept) {
      std::erase_if(settings_, [&swept](const ParameterSetting& setting) { return setting.parameter == swept->parameter; });
      settings_.push_back(*swept);
    }
  }

  const std::vector<ParameterSetting>& Settings() const { return settings_; }
  bool Gives(std::string_view key) const {
    return std::any_of(settings_.begin(), settings_.end(),
                       [key](const ParameterSetting& setting) { return setting.parameter->key == key; });
  }

 private:
  void Add(std::string_view key, const std::optional<std::string>& text) {
    if (text) settings_.push_back({FindParameter(key), *text, 0});
  }
  void AddTriple(const std::array<std::string_view, 3>& keys, const std::optional<Triple>& triple) {
    if (!triple) return;
    for (std::size_t i = 0; i < keys.size(); ++i) Add(keys[i], FormatShortest((*triple)[i]));
  }

  std::vector<ParameterSetting> settings_;
};

}  // namespace

GivenArguments ReadConfig(const std::filesystem::path& config, const GivenArguments& keywords,
                          const std::optional<ParameterSetting>& swept) {
  const std::string name = config.string();
  try {
    const KeywordSettings given(keywords, swept);
    // keywords.generator is optional, so the comparison is false when the call gave no generator,
    // and in that case the file's seed is kept.
    const bool seedLeftOut = keywords.generator == "lcg" && !keywords.seed;
    // together starts with the keyword settings; a file setting joins it only when no keyword
    // gives its key, so CheckSettingsTogether judges the keyword's value in place of the file's.
    std::vector<ParameterSetting> together = given.Settings();
    Settings file;
    for (const ParameterSetting& setting : ReadParameterFile(ParameterFileTextOf(name), name)) {
      const std::string_view key = setting.parameter->key;
      if (seedLeftOut && key == "seed") continue;
      // Should the file give a key twice, the later text is the one kept.
      file[key] = setting.text;
      if (!given.Gives(key)) together.push_back(setting);
    }
    CheckSettingsTogether(together, name);
    // Only the file's values are returned; the keywords served only in the check.
    return ArgumentsOf(file);
  } catch (const SimulationError& error) {
    // py::repr quotes the name, giving for example config='run.txt': followed by the engine's
    // reason.
    throw py::value_error("config=" + py::repr(py::str(name)).cast<std::string>() + ": " + error.what());
  }
}

}  // namespace photonsim::python
