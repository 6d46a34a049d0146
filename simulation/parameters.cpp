#include "simulation/parameters.h"

#include <limits>

#include "simulation/number_text.h"
#include "simulation/simulation_error.h"

namespace photonsim {
namespace {

std::int32_t ReadScattererCount(const std::string& text) {
  const std::int32_t count = TextToInteger(text);
  if (count > MaxScatterers) {
    throw SimulationError("'" + text + "' is too many scatterers: at most " + std::to_string(MaxScatterers));
  }
  return count;
}

// Converts text number `text` of the page's order, naming it when it fails.
template <typename Convert>
auto Converted(int text, const Convert& convert) {
  try {
    return convert();
  } catch (const SimulationError& error) {
    throw ParameterTextError(text, error.what());
  }
}

}  // namespace

void ConvertParameters(const ParameterTexts& texts, char localeSeparator, Parameters& parameters) {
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
  parameters.pathLimit = Converted(8, [&texts] { return TextToInteger(texts.pathLimit); });
  parameters.cavity.wallReflection = Converted(9, real(texts.wallReflection));
  parameters.cavity.outputReflection = Converted(10, real(texts.outputReflection));
}

Parameters ConvertParameters(const ParameterTexts& texts, char localeSeparator) {
  Parameters parameters;
  ConvertParameters(texts, localeSeparator, parameters);
  return parameters;
}

std::optional<ParameterFault> FindMeaninglessValue(const Parameters& parameters) {
  // Written so that a NaN fails each test.
  if (!(parameters.scatterers >= 0 && parameters.scatterers <= MaxScatterers)) {
    return ParameterFault{ParameterField::Scatterers,
                          "the number of scatterers must be from 0 to " + std::to_string(MaxScatterers)};
  }
  if (!(parameters.radius >= 0 && parameters.radius <= std::numeric_limits<double>::max())) {
    return ParameterFault{ParameterField::Radius, "the radius must be finite and not negative"};
  }
  const std::pair<double, ParameterField> sizes[] = {{parameters.cavity.lx, ParameterField::Lx},
                                                     {parameters.cavity.ly, ParameterField::Ly},
                                                     {parameters.cavity.l, ParameterField::L}};
  for (const auto& [size, field] : sizes) {
    if (!(size > 0 && size <= std::numeric_limits<double>::max())) {
      return ParameterFault{field, "a cavity size must be finite and greater than 0"};
    }
  }
  const Vec3& d = parameters.direction;
  const double lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  if (!(lengthSquared > 0 && lengthSquared <= std::numeric_limits<double>::max())) {
    return ParameterFault{ParameterField::Direction,
                          "the direction's squared length must be finite and greater than 0"};
  }
  const std::pair<double, ParameterField> coefficients[] = {
      {parameters.cavity.wallReflection, ParameterField::WallReflection},
      {parameters.cavity.outputReflection, ParameterField::OutputReflection}};
  for (const auto& [coefficient, field] : coefficients) {
    if (!(coefficient >= 0 && coefficient <= 1)) {
      return ParameterFault{field, "a reflection coefficient must be from 0 to 1"};
    }
  }
  return std::nullopt;
}

}  // namespace photonsim
