#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulation/numbers/simulation_error.h"
#include "simulation/numbers/vec3.h"

namespace photonsim {

// Largest number of scatterers the set-up page, and an eager medium, which
// holds every centre at once, may hold.
inline constexpr std::int32_t MaxScatterers = 1000000;

// The box [0, lx] × [0, ly] × [0, l]; z is the transport axis. The four side
// walls reflect the share `wallReflection` of what reaches them, the output
// surface z = l the share `outputReflection`; the incident face z = 0 lets
// everything out.
struct Cavity {
  double lx = 0.0;
  double ly = 0.0;
  double l = 0.0;
  double wallReflection = 0.0;
  double outputReflection = 0.0;
  bool operator==(const Cavity&) const = default;
};

// Where and how the photons enter the face z = 0.
enum class SourceKind : std::int32_t {
  Pencil,     // at the entry point, along the direction
  Disc,       // uniform over a disc of radius beamRadius about the entry point, along the direction
  Gaussian,   // a Gaussian profile of 1/e^2 radius beamRadius about the entry point, cut at twice that
  Lambertian  // uniform over the whole face, directions cosine-weighted about +z
};
struct Source {
  SourceKind kind = SourceKind::Pencil;
  // The entry point on z = 0; none for the centre of the face.
  std::optional<double> entryX;
  std::optional<double> entryY;
  double beamRadius = 0.0;
  bool operator==(const Source&) const = default;
};

// What the host medium and the spheres take of the weight.
struct Absorption {
  double rate = 0.0;                // per unit length of path
  double sphereReflectivity = 1.0;  // the share of the weight a reflection off a sphere keeps
  bool Absorbs() const { return rate != 0 || sphereReflectivity != 1; }
  bool operator==(const Absorption&) const = default;
};

// What the set-up page's fields give, as numbers; the reflection coefficients
// are in the cavity. The source and the absorption have no field on the
// page: the page's runs take their defaults.
struct Parameters {
  std::int64_t scatterers = 0;  // wide for a lazy medium; an eager one holds at most MaxScatterers
  double radius = 0.0;
  Cavity cavity;
  Vec3 direction;              // as entered: nothing normalises it
  std::int32_t pathLimit = 0;  // an automatic run counts pathLimit + 1 paths
  Source source{};
  Absorption absorption{};
  bool operator==(const Parameters&) const = default;
};

// The nine texts of the set-up page, with the page's defaults.
struct ParameterTexts {
  std::string scatterers = "4000";   // Edit7, "# of Scatterer"
  std::string radius = "2.5";        // Edit8, "Radiu of Scatterer"
  std::string lx = "100";            // Edit9, "Lx:"
  std::string ly = "100";            // Edit10, "Ly :"
  std::string l = "100";             // Edit11, "L :"
  std::string xd = "0.00000";        // Edit12, "XD:"
  std::string yd = "0.00000";        // Edit13, "YD:"
  std::string zd = "1.00000";        // Edit14, "ZD:"
  std::string pathLimit = "100000";  // Edit17, "Number of Monto Carlo Step"
  std::string wallReflection = "0.000000";    // Edit15, "Reflect Coefficient of cavity wall"
  std::string outputReflection = "0.000000";  // Edit16, "Reflection Coefficient of Output interface"
};

// A text that does not convert, with its place in the page's order (0 for
// the number of scatterers ... 8 for the path limit, then 9 and 10 for the
// wall's and the output interface's reflection coefficients); the message is
// the conversion's own.
class ParameterTextError : public SimulationError {
 public:
  ParameterTextError(int text, const std::string& message) : SimulationError(message), text_(text) {}
  int text() const { return text_; }

 private:
  int text_;
};

// How the number of scatterers is read: as the set-up page reads its field,
// a 32-bit integer of at most MaxScatterers; or as the runners read theirs,
// any 64-bit integer, for FindMeaninglessValue to hold to their generator's cap.
enum class CountReading { SetUpPage, Runner };

// Converts the texts in the page's order and stores each value in
// `parameters` as soon as it is converted: a failing text throws and leaves
// its field and the fields after it as they were. `localeSeparator` is
// accepted as decimal separator besides '.'.
void ConvertParameters(const ParameterTexts& texts, char localeSeparator, Parameters& parameters,
                       CountReading reading = CountReading::SetUpPage);
Parameters ConvertParameters(const ParameterTexts& texts, char localeSeparator = '.',
                             CountReading reading = CountReading::SetUpPage);

// Text to a 64-bit integer as TextToInteger reads one of 32 bits, and
// failing with its words: the runners' counts pass 2^31.
std::int64_t TextToWideInteger(std::string_view text);

// The most scatterers a count may give, and the words that refuse a count
// beyond it: the set-up page's by default; a runner's follows its generator
// (ScattererCapOf in parameter_list.h).
struct ScattererCap {
  std::int64_t most = MaxScatterers;
  std::string generator;  // the generator it is for, named in a refusal: "lcg"; none for the page's
  std::string larger;     // where a larger count may go, named when one is refused; none when nowhere
};

// The largest cavity size and radius, and the largest and the smallest
// direction component but 0, for which no step can overflow. With sizes and
// radius up to MaxLength every coordinate, offset and bin bound (up to
// 101 L / 20) is finite; with components up to MaxDirectionComponent the
// ray-sphere root's terms, products of an offset and a component squared,
// stay below 10^301; with nonzero components from MinDirectionComponent a
// wall's distance, a size over a component, stays below 10^300. The grid
// takes the same bounds.
inline constexpr double MaxLength = 1e100;
inline constexpr double MaxDirectionComponent = 1e50;
inline constexpr double MinDirectionComponent = 1e-200;

// Values that describe no medium, or one whose steps could overflow: a
// negative count or one beyond `cap`, a radius or a cavity size out of range, a
// direction component out of range or a direction of length 0, a reflection
// coefficient outside [0, 1].
enum class ParameterField { Scatterers, Radius, Lx, Ly, L, Direction, WallReflection, OutputReflection };
struct ParameterFault {
  ParameterField field;
  std::string reason;
};
std::optional<ParameterFault> FindMeaninglessValue(const Parameters& parameters, const ScattererCap& cap = {});

// What is wrong with one value of `field`, taken alone, the count held to
// the set-up page's cap; for the direction, one of its components.
std::optional<std::string> FaultOfValue(ParameterField field, double value);

// What is wrong with `count` scatterers under `cap`, in whole numbers: a
// double would round counts past 2^53.
std::optional<std::string> FaultOfScattererCount(std::int64_t count, const ScattererCap& cap = {});

}  // namespace photonsim
