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

}  // namespace

void ConvertParameters(const ParameterTexts& texts, char localeSeparator, Parameters& parameters) {
  parameters.scatterers = ReadScattererCount(texts.scatterers);
  parameters.radius = TextToFloat(texts.radius, localeSeparator);
  parameters.cavity.lx = TextToFloat(texts.lx, localeSeparator);
  parameters.cavity.ly = TextToFloat(texts.ly, localeSeparator);
  parameters.cavity.l = TextToFloat(texts.l, localeSeparator);
  parameters.direction.x = TextToFloat(texts.xd, localeSeparator);
  parameters.direction.y = TextToFloat(texts.yd, localeSeparator);
  parameters.direction.z = TextToFloat(texts.zd, localeSeparator);
  parameters.pathLimit = TextToInteger(texts.pathLimit);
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
  return std::nullopt;
}

}  // namespace photonsim
