/*
 * Holds the table of every run parameter and the lookups and checks built on it. Each row ties a
 * key to its type, help, set-up page caption and place, and the set-up field it gives. The
 * functions find a row by key or page place, derive its option name or its ParameterTexts slot,
 * and check a value's text alone. Texts of rows with a field are judged by FaultOfValue; the rest,
 * the run's own options, go to FaultOfRunText key by key. A text should pass FaultOfText before
 * ConvertSourceOrAbsorption stores it, because the conversion itself does not check.
 */
#include "simulation/config/parameter_list.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
#include <system_error>

#include "simulation/medium/lazy_layout.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/path_tracer.h"
#include "simulation/path/source.h"
#include "simulation/run/precision_target.h"

namespace photonsim {
namespace {

using enum ParameterType;

// The page's rows come first, with pageText 0 to 7, 9 and 10; place 8 is the path limit, which has
// no row. This order matters: SetUpText indexes its array by pageText, and the static_assert below
// reads the max_scatterings row as index 12. Rows with no field are the run's options, and entry_x
// and entry_y share the option name "entry".
constexpr ParameterInfo AllParameters[] = {
    {"scatterers", Integer, "N", "4000", "Number of spheres, from 0 to 1000000, or to 2^53 with generator lazy",
     "# of Scatterer", 0, ParameterField::Scatterers},
    {"radius", Real, "R", "2.5", "Radius of every sphere, from 0 to 1e+100", "Radiu of Scatterer", 1,
     ParameterField::Radius},
    {"lx", Real, "LX", "100", "Box size along x, above 0 and at most 1e+100", "Lx:", 2, ParameterField::Lx},
    {"ly", Real, "LY", "100", "Box size along y, above 0 and at most 1e+100", "Ly :", 3, ParameterField::Ly},
    {"l", Real, "L", "100", "Box size along z, the transport axis, above 0 and at most 1e+100", "L :", 4,
     ParameterField::L},
    {"xd", Real, "XD", "0.00000",
     "Photon direction, x component; the direction is used as given, not normalised, and must not be of length "
     "0; each component 0 or from 1e-200 to 1e+50 in size",
     "XD:", 5, ParameterField::Direction},
    {"yd", Real, "YD", "0.00000", "Photon direction, y component", "YD:", 6, ParameterField::Direction},
    {"zd", Real, "ZD", "1.00000", "Photon direction, z component", "ZD:", 7, ParameterField::Direction},
    {"wall_reflection", Real, "R_W", "0.000000",
     "Share of the weight the four side walls reflect, from 0 to 1; 0 ends a path at the wall",
     "Reflect Coefficient of cavity wall", 9, ParameterField::WallReflection},
    {"output_reflection", Real, "R_O", "0.000000",
     "Share of the weight the output surface z = L reflects, from 0 to 1; the incident face z = 0 reflects "
     "nothing",
     "Reflection Coefficient of Output interface", 10, ParameterField::OutputReflection},
    {"paths", Integer, "K", "100001",
     "Number of paths to trace; K paths give the histogram of an automatic run with \"Number of Monto Carlo "
     "Step\" K - 1",
     "", -1, std::nullopt},
    {"first_path", Integer, "F", "0",
     "Number of the first path: the run traces paths F to F + K - 1, each exactly as in a run from path 0 (for "
     "slices of one long run)",
     "", -1, std::nullopt},
    {"max_scatterings", Integer, "M", "1000000",
     "A path that reaches M reflections, off spheres and walls, ends there as trapped (past the localization "
     "transition a photon can be caught for ever); trapped paths are counted apart and left out of the means",
     "", -1, std::nullopt},
    {"generator", Word, "lcg|philox|lazy", "lcg",
     "Where the media come from: lcg (the window's generator; its period of 2^32 draws repeats the media after "
     "2^32 / (3 N) paths), philox (Philox4x32-10: path k's medium depends only on the seed and k, and never "
     "repeats) or lazy (keyed by the seed and k as philox, but only the spheres near the photon are ever drawn, so "
     "that N may reach 2^53 and a path's cost does not grow with N; searched by the grid alone)",
     "", -1, std::nullopt},
    {"seed", Integer, "S", "0", "The generator's key, from 0 to 2^64 - 1; only with generator philox or lazy", "", -1,
     std::nullopt},
    {"until", Words, "MEAN:ERROR", "",
     "Stop once the standard error of a mean is at most ERROR, absolute or with % relative to the mean: MEAN one "
     "of length, scatterings, free-path, transmitted, reflected, lost, absorbed; several must all hold; checked "
     "every 1024 paths, and paths becomes the most paths the run traces",
     "", -1, std::nullopt},
    {"source", Word, "pencil|disc|gaussian|lambertian", "pencil",
     "How photons enter the face z = 0: pencil (at the entry point), disc (uniform over a disc of radius "
     "beam-radius about it), gaussian (a Gaussian profile of 1/e^2 radius beam-radius about it, cut at twice "
     "that) or lambertian (uniform over the whole face, directions cosine-weighted about +z: the direction and "
     "the entry point are not used); a photon of disc, gaussian or lambertian that enters inside a sphere is "
     "reflected off its surface, cut flat by the face, and leaves through z = 0 at length 0",
     "", -1, std::nullopt},
    {"entry_x", Real, "X,Y", "",
     "Entry point on z = 0 of the pencil, and centre of the disc or Gaussian beam, inside the face; either "
     "left empty is the centre, Lx/2 or Ly/2; default the centre",
     "", -1, std::nullopt, "entry"},
    {"entry_y", Real, "Y", "", "Entry point, y", "", -1, std::nullopt, "entry"},
    {"beam_radius", Real, "W", "0",
     "Radius of the disc, or 1/e^2 radius of the Gaussian beam, from 0; the disc, or the Gaussian's of radius 2 W, "
     "must fit on the face",
     "", -1, std::nullopt},
    {"absorption", Real, "MU_A", "0",
     "Absorption coefficient of the host medium per unit length, from 0 to 1e+100: each exit carries its weight "
     "times exp(-MU_A × the path length at the exit)",
     "", -1, std::nullopt},
    {"sphere_reflectivity", Real, "RHO", "1",
     "Share of the weight each reflection off a sphere keeps, from 0 to 1; what the host and the spheres take is "
     "the absorbed share",
     "", -1, std::nullopt},
};

// These asserts tie numbers written into the help and default texts above to the constants the
// code uses, so a change to one without the other stops the build.
static_assert(PathsBetweenPrecisionChecks == 1024, "the help of until gives the interval");
static_assert(MaxLazyScatterers == std::int64_t{1} << 53 && MaxScatterers == 1000000,
              "the help of scatterers and the refusal of a count give the caps");
// GeneratorName and GeneratorNamed turn a Generator into an index of GeneratorNames and back, so
// the array needs exactly one name for each enumerator up to Lazy.
static_assert(static_cast<std::size_t>(Generator::Lazy) + 1 == std::size(GeneratorNames),
              "a generator's name is its place in GeneratorNames");
static_assert(AllParameters[12].defaultText == "1000000" && DefaultMaxScatterings == 1000000,
              "the default scattering limit is written once as a number and once as text");

// Reads the whole text in base 10, or gives none. from_chars refuses an empty text, leading
// spaces, a leading '+' and a value that overflows Number, and the end check refuses trailing
// characters, so "12x" and "12 " both give none.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// A real number as the set-up page converts it, or why not.
std::optional<std::string> FaultOfReal(const std::string& text, double least, double most, const std::string& what) {
  try {
    const double value = TextToFloat(text);
    if (value >= least && value <= most) return std::nullopt;
  } catch (const SimulationError& error) {
    return error.what();
  }
  return "'" + text + "' is not " + what + " from " + FormatShortest(least) + " to " + FormatShortest(most);
}

// Expects one of the six keys IsSourceOrAbsorption accepts, which FaultOfRunText ensures; any
// other key falls through to the sphere reflectivity's check. A source name must match an entry of
// SourceNames exactly.
std::optional<std::string> FaultOfSourceOrAbsorptionText(std::string_view key, const std::string& text) {
  if (key == "source") {
    if (std::find(std::begin(SourceNames), std::end(SourceNames), text) != std::end(SourceNames)) return std::nullopt;
    return "'" + text + "' is not one of pencil, disc, gaussian, lambertian";
  }
  if (key == "entry_x" || key == "entry_y") {
    // An empty coordinate is accepted and means the centre. A given one is only held to plus or
    // minus MaxLength here; whether it lies on the face is left to the checks of values together.
    if (text.empty()) return std::nullopt;
    return FaultOfReal(text, -MaxLength, MaxLength, "an entry coordinate");
  }
  if (key == "beam_radius") return FaultOfReal(text, 0, MaxLength, "a beam radius");
  if (key == "absorption") return FaultOfReal(text, 0, MaxLength, "an absorption coefficient");
  return FaultOfReal(text, 0, 1, "a sphere reflectivity");
}

bool IsSourceOrAbsorption(std::string_view key) {
  return key == "source" || key == "entry_x" || key == "entry_y" || key == "beam_radius" || key == "absorption" ||
         key == "sphere_reflectivity";
}

std::optional<std::string> FaultOfRunText(const ParameterInfo& parameter, const std::string& text) {
  const std::string_view key = parameter.key;
  if (IsSourceOrAbsorption(key)) return FaultOfSourceOrAbsorptionText(key, text);
  // paths needs at least 1 and first_path at least 0, and both must fit in 64 signed bits; paths
  // "0" gives "'0' is not a number of paths from 1 to 9223372036854775807".
  if (key == "paths" || key == "first_path") {
    const std::int64_t least = key == "paths" ? 1 : 0;
    const std::optional<std::int64_t> number = WholeNumber<std::int64_t>(text);
    if (number && *number >= least) return std::nullopt;
    return "'" + text + "' is not a " + (key == "paths" ? "number of paths from 1" : "path number from 0") + " to " +
           std::to_string(std::numeric_limits<std::int64_t>::max());
  }
  // Reading as int32 caps the count at 2147483647, the figure the message gives, so "2147483648"
  // overflows and is refused.
  if (key == "max_scatterings") {
    const std::optional<std::int32_t> number = WholeNumber<std::int32_t>(text);
    if (number && *number >= 1) return std::nullopt;
    return "'" + text + "' is not a number of scatterings from 1 to 2147483647";
  }
  // Any digits that fit 64 unsigned bits make a seed; whether the generator takes a seed is judged
  // with the other values by FaultOfSeedFor.
  if (key == "seed") {
    if (WholeNumber<std::uint64_t>(text)) return std::nullopt;
    return "'" + text + "' is not a seed from 0 to 2^64 - 1";
  }
  if (key == "generator") {
    if (GeneratorNamed(text)) return std::nullopt;
    std::string names;
    for (const std::string_view name : GeneratorNames) names += (names.empty() ? "" : ", ") + std::string(name);
    return "'" + text + "' is not one of " + names;
  }
  // Only until reaches this point. Its text is split on whitespace and each word must parse as a
  // precision target, and the first failing word gives the message; the default empty text has no
  // words and passes.
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    try {
      ParsePrecisionTarget(word);
    } catch (const SimulationError& error) {
      return error.what();
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const ParameterInfo> ParameterList() { return AllParameters; }

// Linear search for an exact key match; an unknown key gives nullptr, which ReadParameterFile
// reports.
const ParameterInfo* FindParameter(std::string_view key) {
  for (const ParameterInfo& parameter : AllParameters) {
    if (parameter.key == key) return &parameter;
  }
  return nullptr;
}

// The pageText >= 0 test keeps a call with -1 from returning the first run option. Place 8, the
// path limit, has no row and gives nullptr.
const ParameterInfo* ParameterOfPageText(int pageText) {
  for (const ParameterInfo& parameter : AllParameters) {
    if (parameter.pageText >= 0 && parameter.pageText == pageText) return &parameter;
  }
  return nullptr;
}

// The row's option when set, else its key, with each '_' turned to '-': "max_scatterings" gives
// "--max-scatterings", and entry_x gives "--entry".
std::string OptionName(const ParameterInfo& parameter) {
  std::string name = "--" + std::string(parameter.option.empty() ? parameter.key : parameter.option);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// inOrder lists ParameterTexts' fields in page order, with the path limit at place 8, so pageText
// indexes it directly. Run options have pageText -1 and give nullptr, which SettingTexts uses to
// tell page keys from run keys.
std::string* SetUpText(ParameterTexts& texts, const ParameterInfo& parameter) {
  std::string* const inOrder[] = {&texts.scatterers, &texts.radius, &texts.lx,        &texts.ly,
                                  &texts.l,          &texts.xd,     &texts.yd,        &texts.zd,
                                  &texts.pathLimit,  &texts.wallReflection, &texts.outputReflection};
  if (parameter.pageText < 0) return nullptr;
  return inOrder[parameter.pageText];
}

// The source name is stored as its index in SourceNames and numbers go through TextToFloat with no
// range check. Returns false and changes nothing for a key outside the six, so a caller may pass
// every run key.
bool ConvertSourceOrAbsorption(std::string_view key, const std::string& text, Parameters& parameters) {
  if (!IsSourceOrAbsorption(key)) return false;
  Source& source = parameters.source;
  if (key == "source") {
    const auto named = std::find(std::begin(SourceNames), std::end(SourceNames), text);
    source.kind = static_cast<SourceKind>(named - std::begin(SourceNames));
    return true;
  }
  if (key == "entry_x" || key == "entry_y") {
    std::optional<double>& coordinate = key == "entry_x" ? source.entryX : source.entryY;
    coordinate = text.empty() ? std::nullopt : std::optional<double>(TextToFloat(text));
    return true;
  }
  const double value = TextToFloat(text);
  if (key == "beam_radius") source.beamRadius = value;
  if (key == "absorption") parameters.absorption.rate = value;
  if (key == "sphere_reflectivity") parameters.absorption.sphereReflectivity = value;
  return true;
}

// Rows with a field are read as a number, integers through TextToInteger widened to double, and
// judged by FaultOfValue for that field; a read failure returns its message instead.
std::optional<std::string> FaultOfText(const ParameterInfo& parameter, const std::string& text) {
  if (!parameter.field) return FaultOfRunText(parameter, text);
  try {
    const double value =
        parameter.type == Integer ? static_cast<double>(TextToInteger(text)) : TextToFloat(text);
    return FaultOfValue(*parameter.field, value);
  } catch (const SimulationError& error) {
    return error.what();
  }
}

// Only scatterers differs from the overload above: its count is read in 64 bits and held to `cap`,
// not to the page's range, so a file's count can pass up to the lazy cap before the generator is
// known.
std::optional<std::string> FaultOfText(const ParameterInfo& parameter, const std::string& text,
                                       const ScattererCap& cap) {
  if (parameter.field != ParameterField::Scatterers) return FaultOfText(parameter, text);
  try {
    return FaultOfScattererCount(TextToWideInteger(text), cap);
  } catch (const SimulationError& error) {
    return error.what();
  }
}

std::optional<std::string> FaultOfSeedFor(Generator generator) {
  if (generator != Generator::Lcg) return std::nullopt;
  return "a seed needs generator philox or lazy: the lcg generator always starts afresh";
}

// Compares first with most - count instead of adding them, so the check itself cannot overflow for
// a count of 0 or more.
std::optional<std::string> FaultOfPathRange(std::int64_t first, std::int64_t count) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  if (first <= most - count) return std::nullopt;
  return "the last path's number would pass " + std::to_string(most);
}

std::string_view GeneratorName(Generator generator) { return GeneratorNames[static_cast<std::size_t>(generator)]; }

std::optional<Generator> GeneratorNamed(std::string_view name) {
  const auto named = std::find(std::begin(GeneratorNames), std::end(GeneratorNames), name);
  if (named == std::end(GeneratorNames)) return std::nullopt;
  return static_cast<Generator>(named - std::begin(GeneratorNames));
}

// Lazy media take up to MaxLazyScatterers, 2^53 by the assert above; the others take
// MaxScatterers, with a hint pointing to the lazy generator's wider cap.
ScattererCap ScattererCapOf(Generator generator) {
  const std::string name(GeneratorName(generator));
  if (generator == Generator::Lazy) return {MaxLazyScatterers, name, ""};
  return {MaxScatterers, name, "the lazy generator takes up to 2^53"};
}

// The name and hint are empty because this cap serves counts whose generator is not yet known, as
// in ReadParameterFile and FirstFault.
ScattererCap WidestScattererCap() { return {MaxLazyScatterers, "", ""}; }

}  // namespace photonsim
