#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "simulation/parameters/parameters.h"
#include "simulation/path/media_source.h"

namespace photonsim {

// How a parameter's value is written: a whole number, a real number, one
// word of a few, or words (precision targets, one each).
enum class ParameterType { Integer, Real, Word, Words };

// One parameter of a run, as every front end names it: the batch runner's
// option (`OptionName`), the parameter file's key, the module's keyword and
// the run file's attribute are all `key`.
struct ParameterInfo {
  std::string_view key;
  ParameterType type;
  std::string_view placeholder;  // the option's value in the help: "N"
  std::string_view defaultText;
  std::string_view help;
  // The set-up page's field: its caption and its place in ParameterTexts'
  // order (ParameterTextError::text()); none for a run's own options.
  std::string_view label;
  int pageText = -1;
  std::optional<ParameterField> field;  // the set-up value it gives, checked by FaultOfValue
  // The option that gives it, when it is not the key's: entry_x and entry_y
  // come together as --entry X,Y.
  std::string_view option = {};
};

// Every parameter, the set-up page's in its order first, then the run's.
std::span<const ParameterInfo> ParameterList();

// The parameter of `key`, or none.
const ParameterInfo* FindParameter(std::string_view key);

// The parameter of the set-up page's text `pageText`, or none (the path
// limit, which the runners take as `paths`).
const ParameterInfo* ParameterOfPageText(int pageText);

// "--wall-reflection" for the key "wall_reflection"; "--entry" for entry_x and entry_y.
std::string OptionName(const ParameterInfo& parameter);

// The set-up text `parameter` names in `texts`, or none for a run's option.
std::string* SetUpText(ParameterTexts& texts, const ParameterInfo& parameter);

// What is wrong with `text` as a value of `parameter` alone, converted as
// the set-up page converts it ('.' the decimal separator), or none.
std::optional<std::string> FaultOfText(const ParameterInfo& parameter, const std::string& text);
// The same as a runner converts it: a count in 64 bits, held to `cap`.
std::optional<std::string> FaultOfText(const ParameterInfo& parameter, const std::string& text,
                                       const ScattererCap& cap);

// What is wrong with a seed given for `generator`'s media: the lcg takes none.
std::optional<std::string> FaultOfSeedFor(Generator generator);

// What is wrong with paths `first` to `first + count - 1`, each number
// alone in range: the last number past 2^63 - 1.
std::optional<std::string> FaultOfPathRange(std::int64_t first, std::int64_t count);

// Stores the value `text` of a key of the source or of the absorption in
// `parameters`, converted as FaultOfText checks it (an entry coordinate's
// empty text is the centre); false for any other key.
bool ConvertSourceOrAbsorption(std::string_view key, const std::string& text, Parameters& parameters);

// The generators by name, in the order the help lists them and of Generator.
inline constexpr std::string_view GeneratorNames[] = {"lcg", "philox", "lazy"};

std::string_view GeneratorName(Generator generator);
// The generator of `name`, or none.
std::optional<Generator> GeneratorNamed(std::string_view name);

// The runners' cap on the number of scatterers of `generator`'s media.
ScattererCap ScattererCapOf(Generator generator);
// The widest cap of any generator, for a count whose generator is not yet
// known: a parameter file's, which the command line may give another.
ScattererCap WidestScattererCap();

}  // namespace photonsim
