/*
 * Finds the first fault among a parameter file's values taken together and throws it at the line
 * of the key most to blame. FirstFault fills every key's text, laying the given texts over the
 * defaults, then converts them as the runners do. It runs the checks in a fixed order: seed,
 * medium, source, lazy layout, then path range. Each check lists the keys its fault rests on, most
 * to blame first, and CheckSettingsTogether reports the first of those keys that a setting gives.
 */
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/config/parameter_file.h"
#include "simulation/medium/lazy_layout.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim {
namespace {

// A fault found among the values, and the keys it rests on, the one most to
// blame first: the first of them given is the one named.
struct TogetherFault {
  std::vector<std::string_view> keys;
  std::string reason;
};

// Every key's text: the settings' where they give one, else the default.
class SettingTexts {
 public:
  // Run keys start at their default texts, while page keys keep ParameterTexts' own initial
  // values. A key given twice keeps its last setting. settings_ is held by reference, so the
  // vector must outlive this object.
  explicit SettingTexts(const std::vector<ParameterSetting>& settings) : settings_(settings) {
    for (const ParameterInfo& parameter : ParameterList()) {
      if (!SetUpText(page_, parameter)) run_[parameter.key] = std::string(parameter.defaultText);
    }
    for (const ParameterSetting& setting : settings) {
      if (std::string* text = SetUpText(page_, *setting.parameter)) {
        *text = setting.text;
      } else {
        run_[setting.parameter->key] = setting.text;
      }
    }
  }

  const ParameterTexts& Page() const { return page_; }
  // at() finds every key of ParameterList that has no page place, because the constructor stored a
  // default for each one.
  const std::string& Run(std::string_view key) const { return run_.at(key); }
  const std::map<std::string_view, std::string>& RunTexts() const { return run_; }

  // Returns the last setting of the key, the one whose text the constructor kept, or nullptr when
  // the key is left at its default.
  const ParameterSetting* Given(std::string_view key) const {
    const ParameterSetting* given = nullptr;
    for (const ParameterSetting& setting : settings_) {
      if (setting.parameter->key == key) given = &setting;
    }
    return given;
  }

 private:
  const std::vector<ParameterSetting>& settings_;
  ParameterTexts page_;
  std::map<std::string_view, std::string> run_;
};

std::vector<std::string_view> KeysOf(ParameterField field) {
  std::vector<std::string_view> keys;
  for (const ParameterInfo& parameter : ParameterList()) {
    if (parameter.field == field) keys.push_back(parameter.key);
  }
  return keys;
}

// Read errors are ignored because it is only called on texts already accepted alone, or on the
// defaults of paths and first_path.
std::int64_t WholeNumber(const std::string& text) {
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// A seed left at its default is no fault; only a seed that the settings give is refused with the
// lcg.
std::optional<TogetherFault> SeedFault(const SettingTexts& texts, Generator generator) {
  const std::optional<std::string> reason = FaultOfSeedFor(generator);
  if (!reason || !texts.Given("seed")) return std::nullopt;
  return TogetherFault{{"seed"}, *reason};
}

std::optional<TogetherFault> MediumFault(const Parameters& parameters, Generator generator) {
  const ScattererCap cap = ScattererCapOf(generator);
  if (const std::optional<std::string> reason = FaultOfScattererCount(parameters.scatterers, cap)) {
    return TogetherFault{{"scatterers", "generator"}, *reason};
  }
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters, cap)) {
    return TogetherFault{KeysOf(fault->field), fault->reason};
  }
  return std::nullopt;
}

std::optional<TogetherFault> SourceFaultOf(const Parameters& parameters) {
  const std::optional<SourceFault> fault = FindSourceFault(parameters);
  if (!fault) return std::nullopt;
  if (fault->key == "entry_x") return TogetherFault{{"entry_x", "lx", "source"}, fault->reason};
  if (fault->key == "entry_y") return TogetherFault{{"entry_y", "ly", "source"}, fault->reason};
  return TogetherFault{{fault->key, "source", "lx", "ly", "entry_x", "entry_y"}, fault->reason};
}

std::optional<TogetherFault> LazyFault(const Parameters& parameters, Generator generator) {
  if (generator != Generator::Lazy) return std::nullopt;
  const std::optional<ParameterFault> fault = LazyMediumFault(parameters);
  if (!fault) return std::nullopt;
  if (fault->field == ParameterField::Direction) return TogetherFault{{"xd", "yd", "zd", "generator"}, fault->reason};
  return TogetherFault{{"scatterers", "radius", "lx", "ly", "l", "generator"}, fault->reason};
}

std::optional<TogetherFault> PathRangeFault(const SettingTexts& texts) {
  const std::optional<std::string> reason =
      FaultOfPathRange(WholeNumber(texts.Run("first_path")), WholeNumber(texts.Run("paths")));
  if (!reason) return std::nullopt;
  return TogetherFault{{"first_path", "paths"}, *reason};
}

// The first fault of the values together, as the runners look for them, or
// none; none too when a value fails alone.
std::optional<TogetherFault> FirstFault(const std::vector<ParameterSetting>& settings) {
  // A value that fails alone is reported where it is read, so none of the checks below run on it.
  for (const ParameterSetting& setting : settings) {
    if (FaultOfText(*setting.parameter, setting.text, WidestScattererCap())) return std::nullopt;
  }
  const SettingTexts texts(settings);
  // The dereference holds because the generator's text either passed its alone check or is the
  // default lcg.
  const Generator generator = *GeneratorNamed(texts.Run("generator"));
  if (std::optional<TogetherFault> fault = SeedFault(texts, generator)) return fault;
  Parameters parameters = ConvertParameters(texts.Page(), '.', CountReading::Runner);
  if (std::optional<TogetherFault> fault = MediumFault(parameters, generator)) return fault;
  // Source and absorption texts are stored only after the medium check, which does not use them.
  // Other run keys make ConvertSourceOrAbsorption return false and are left alone.
  for (const auto& [key, text] : texts.RunTexts()) ConvertSourceOrAbsorption(key, text, parameters);
  if (std::optional<TogetherFault> fault = SourceFaultOf(parameters)) return fault;
  if (std::optional<TogetherFault> fault = LazyFault(parameters, generator)) return fault;
  return PathRangeFault(texts);
}

}  // namespace

void CheckSettingsTogether(const std::vector<ParameterSetting>& settings, const std::string& source) {
  const std::optional<TogetherFault> fault = FirstFault(settings);
  if (!fault) return;
  const SettingTexts texts(settings);
  // Keys are tried in blame order, skipping those left at default, and the first key the settings
  // give decides the outcome. When no key of the fault is given, the fault rests on defaults alone
  // and nothing is thrown.
  for (const std::string_view key : fault->keys) {
    const ParameterSetting* given = texts.Given(key);
    if (!given) continue;
    if (given->line <= 0) return;  // the front end that took it names it
    throw SimulationError(source + ":" + std::to_string(given->line) + ": " + std::string(key) + ": " +
                          fault->reason);
  }
}

}  // namespace photonsim
