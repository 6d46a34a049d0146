/*
 * Turns the eleven texts of the parameter page into a Parameters value, then checks the numbers
 * for ranges the simulation can run with. ConvertParameters converts the fields in page order and
 * wraps each conversion so that a failure names its text's position. FindMeaninglessValue runs
 * afterwards on the converted numbers. It tests fields in a fixed order and returns the first
 * fault, with its field and the sentence to show.
 */
#include "simulation/parameters.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "simulation/number_text.h"
#include "simulation/simulation_error.h"

namespace photonsim {
namespace {

std::int32_t ReadScattererCount(const std::string& text) {
  // TextToInteger already refuses text outside 32 bits. The cap here only stops counts above
  // MaxScatterers, so a negative count converts and is left for FindMeaninglessValue to refuse.
  const std::int32_t count = TextToInteger(text);
  if (count > MaxScatterers) {
    throw SimulationError("'" + text + "' is too many scatterers: at most " + std::to_string(MaxScatterers));
  }
  return count;
}

// Converts text number `text` of the page's order, naming it when it fails.
template <typename Convert>
auto Converted(int text, const Convert& convert) {
  // Only a SimulationError is rethrown, with its message kept and the text's position added. The
  // first failing text stops the conversion, so in the out-parameter overload the fields written
  // before it keep their new values and later ones are untouched.
  try {
    return convert();
  } catch (const SimulationError& error) {
    throw ParameterTextError(text, error.what());
  }
}

// Shortest text that reads back as the same double: 1e+100.
std::string NumberText(double value) {
  // The shortest form of any double, such as -2.2250738585072014e-308 at 24 characters, fits in
  // this buffer.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

void ConvertParameters(const ParameterTexts& texts, char localeSeparator, Parameters& parameters) {
  // real(text) returns a converter that holds text by reference. Converted calls it at once, while
  // texts is still alive.
  const auto real = [localeSeparator](const std::string& text) {
    return [&text, localeSeparator] { return TextToFloat(text, localeSeparator); };
  };
  parameters.scatterers = Converted(0, [&texts] { return ReadScattererCount(texts.scatterers); });
  parameters.radius = Converted(1, real(texts.radius));
  parameters.cavity.lx = Converted(2, real(texts.lx));
  parameters.cavity.ly = Converted(3, real(texts.ly));
  parameters.cavity.l = Converted(4, real(texts.l));
  parameters.direction.x = Converted(5, real(texts.xd));
  parameters.direction.y = Converted(6, real(texts.yd));
  parameters.direction.z = Converted(7, real(texts.zd));
  // pathLimit gets no range check here or in FindMeaninglessValue beyond fitting in 32 bits.
  parameters.pathLimit = Converted(8, [&texts] { return TextToInteger(texts.pathLimit); });
  parameters.cavity.wallReflection = Converted(9, real(texts.wallReflection));
  parameters.cavity.outputReflection = Converted(10, real(texts.outputReflection));
}

Parameters ConvertParameters(const ParameterTexts& texts, char localeSeparator) {
  // The result starts from default Parameters, so this overload either returns every field
  // converted or throws.
  Parameters parameters;
  ConvertParameters(texts, localeSeparator, parameters);
  return parameters;
}

std::optional<std::string> FaultOfValue(ParameterField field, double value) {
  // Written so that a NaN fails each test.
  const std::string noOverflow = ", so that no step can overflow";
  switch (field) {
    case ParameterField::Scatterers:
      if (value >= 0 && value <= MaxScatterers) return std::nullopt;
      return "the number of scatterers must be from 0 to " + std::to_string(MaxScatterers);
    case ParameterField::Radius:
      // A radius may be 0, unlike a cavity size. Comparing with the largest double refuses +inf,
      // and a NaN fails because every comparison with it is false.
      if (!(value >= 0 && value <= std::numeric_limits<double>::max())) {
        return "the radius must be finite and not negative";
      }
      if (value <= MaxLength) return std::nullopt;
      return "the radius must be at most " + NumberText(MaxLength) + noOverflow;
    case ParameterField::Lx:
    case ParameterField::Ly:
    case ParameterField::L:
      if (!(value > 0 && value <= std::numeric_limits<double>::max())) {
        return "a cavity size must be finite and greater than 0";
      }
      if (value <= MaxLength) return std::nullopt;
      return "a cavity size must be at most " + NumberText(MaxLength) + noOverflow;
    case ParameterField::Direction:
      // Only exactly 0 is allowed below MinDirectionComponent. A NaN fails both tests.
      if (value == 0 || (std::fabs(value) >= MinDirectionComponent && std::fabs(value) <= MaxDirectionComponent)) {
        return std::nullopt;
      }
      return "a direction component must be 0 or from " + NumberText(MinDirectionComponent) + " to " +
             NumberText(MaxDirectionComponent) + " in size" + noOverflow;
    case ParameterField::WallReflection:
    case ParameterField::OutputReflection:
      if (value >= 0 && value <= 1) return std::nullopt;
      return "a reflection coefficient must be from 0 to 1";
  }
  // Reached only for a field value outside the enum.
  return std::nullopt;
}

std::optional<ParameterFault> FindMeaninglessValue(const Parameters& parameters) {
  const Vec3& d = parameters.direction;
  // The order of the checks decides which fault is reported when several exist: count, radius, the
  // three sizes, then the direction, then the two coefficients.
  const std::pair<double, ParameterField> values[] = {
      {static_cast<double>(parameters.scatterers), ParameterField::Scatterers},
      {parameters.radius, ParameterField::Radius},
      {parameters.cavity.lx, ParameterField::Lx},
      {parameters.cavity.ly, ParameterField::Ly},
      {parameters.cavity.l, ParameterField::L}};
  for (const auto& [value, field] : values) {
    if (std::optional<std::string> reason = FaultOfValue(field, value)) return ParameterFault{field, *reason};
  }
  // The squared length is tested before the components, so (0, 0, 0) gets the squared-length
  // message, since 0 fails > 0, rather than a component message. It also catches components that
  // pass on their own but whose squares sum past the largest double.
  const double lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  if (!(lengthSquared > 0 && lengthSquared <= std::numeric_limits<double>::max())) {
    return ParameterFault{ParameterField::Direction,
                          "the direction's squared length must be finite and greater than 0"};
  }
  for (const double component : {d.x, d.y, d.z}) {
    if (std::optional<std::string> reason = FaultOfValue(ParameterField::Direction, component)) {
      return ParameterFault{ParameterField::Direction, *reason};
    }
  }
  // Coefficients are tested last, so a bad direction is reported before a bad reflection
  // coefficient.
  const std::pair<double, ParameterField> coefficients[] = {
      {parameters.cavity.wallReflection, ParameterField::WallReflection},
      {parameters.cavity.outputReflection, ParameterField::OutputReflection}};
  for (const auto& [value, field] : coefficients) {
    if (std::optional<std::string> reason = FaultOfValue(field, value)) return ParameterFault{field, *reason};
  }
  return std::nullopt;
}

}  // namespace photonsim
