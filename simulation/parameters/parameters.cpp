/*
 * Turns the eleven texts of the parameter page into a Parameters value and checks the converted
 * numbers. ConvertParameters converts the fields in page order and rethrows each failure as a
 * ParameterTextError naming the text's position. The scatterer count is read either as a 64-bit
 * integer for the runner or as a 32-bit one capped at MaxScatterers. FindMeaninglessValue then
 * tests the count against a ScattererCap given by the caller, and the other values against fixed
 * ranges. It returns the first fault it finds.
 */
#include "simulation/parameters/parameters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

std::int64_t ReadScattererCount(const std::string& text, CountReading reading) {
  // The runner reading accepts any 64-bit value, negative ones included, and leaves the range to
  // FaultOfScattererCount. The other reading throws at once above MaxScatterers but lets a
  // negative count through.
  if (reading == CountReading::Runner) return TextToWideInteger(text);
  const std::int32_t count = TextToInteger(text);
  if (count > MaxScatterers) {
    throw SimulationError("'" + text + "' is too many scatterers: at most " + std::to_string(MaxScatterers));
  }
  return count;
}

// " for the lcg generator; ...": whose cap it is, and where a count beyond it may go.
std::string CapWords(const ScattererCap& cap, bool beyond) {
  std::string words = cap.generator.empty() ? "" : " for the " + cap.generator + " generator";
  // The hint in `larger` is added only when the count went past the cap, never when it was
  // negative.
  if (beyond && !cap.larger.empty()) words += "; " + cap.larger;
  return words;
}

std::string CountRangeReason(const ScattererCap& cap, bool beyond) {
  // Example: with most 1000 and an empty generator, the message is "the number of scatterers must
  // be from 0 to 1000".
  return "the number of scatterers must be from 0 to " + std::to_string(cap.most) + CapWords(cap, beyond);
}

// Converts text number `text` of the page's order, naming it when it fails.
template <typename Convert>
auto Converted(int text, const Convert& convert) {
  // Only a SimulationError is rethrown, with its message kept and the text's position added. The
  // first failing text stops the conversion, so fields converted before it have already been
  // written into `parameters`.
  try {
    return convert();
  } catch (const SimulationError& error) {
    throw ParameterTextError(text, error.what());
  }
}

// Shortest text that reads back as the same double: 1e+100.
std::string NumberText(double value) {
  // The shortest form of any double, at most 24 characters, fits in this buffer.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

void ConvertParameters(const ParameterTexts& texts, char localeSeparator, Parameters& parameters,
                       CountReading reading) {
  // real(text) returns a converter that holds text by reference. Converted calls it at once, while
  // texts is still alive.
  const auto real = [localeSeparator](const std::string& text) {
    return [&text, localeSeparator] { return TextToFloat(text, localeSeparator); };
  };
  // reading is captured by value, and texts by reference for the duration of the call.
  parameters.scatterers = Converted(0, [&texts, reading] { return ReadScattererCount(texts.scatterers, reading); });
  parameters.radius = Converted(1, real(texts.radius));
  parameters.cavity.lx = Converted(2, real(texts.lx));
  parameters.cavity.ly = Converted(3, real(texts.ly));
  parameters.cavity.l = Converted(4, real(texts.l));
  parameters.direction.x = Converted(5, real(texts.xd));
  parameters.direction.y = Converted(6, real(texts.yd));
  parameters.direction.z = Converted(7, real(texts.zd));
  // pathLimit is checked only for fitting in 32 bits, here and nowhere in FindMeaninglessValue.
  parameters.pathLimit = Converted(8, [&texts] { return TextToInteger(texts.pathLimit); });
  parameters.cavity.wallReflection = Converted(9, real(texts.wallReflection));
  parameters.cavity.outputReflection = Converted(10, real(texts.outputReflection));
}

Parameters ConvertParameters(const ParameterTexts& texts, char localeSeparator, CountReading reading) {
  // The result starts from default Parameters, so this overload either returns every field
  // converted or throws.
  Parameters parameters;
  ConvertParameters(texts, localeSeparator, parameters, reading);
  return parameters;
}

std::int64_t TextToWideInteger(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  std::string_view s = first == std::string_view::npos ? std::string_view() : text.substr(first);
  // Blanks are trimmed from both ends. For all-blank text, s is empty, find_last_not_of gives
  // npos, and npos + 1 wraps to 0, so s stays empty and fails below.
  s = s.substr(0, s.find_last_not_of(blanks) + 1);
  // from_chars takes a minus but no plus, and no sign after a plus.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Refused cases: empty text, a plus followed by a minus ("+-5", which from_chars would read as
  // -5), a value outside 64 bits (result_out_of_range), or trailing characters such as "12a". The
  // message quotes the untrimmed text.
  if (s.empty() || (plus && s.front() == '-') || error != std::errc() || end != s.data() + s.size()) {
    throw SimulationError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

std::optional<std::string> FaultOfScattererCount(std::int64_t count, const ScattererCap& cap) {
  // Both ends are inclusive. A negative count is reported with beyond false, so the message
  // carries no hint for a larger count.
  if (count >= 0 && count <= cap.most) return std::nullopt;
  return CountRangeReason(cap, count > cap.most);
}

std::optional<std::string> FaultOfValue(ParameterField field, double value) {
  // Written so that a NaN fails each test.
  const std::string noOverflow = ", so that no step can overflow";
  switch (field) {
    case ParameterField::Scatterers:
      if (value >= 0 && value <= MaxScatterers) return std::nullopt;
      return CountRangeReason({}, value > MaxScatterers);
    case ParameterField::Radius:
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

std::optional<ParameterFault> FindMeaninglessValue(const Parameters& parameters, const ScattererCap& cap) {
  const Vec3& d = parameters.direction;
  // The count is tested first, as a 64-bit integer and against the caller's cap rather than
  // MaxScatterers.
  if (std::optional<std::string> reason = FaultOfScattererCount(parameters.scatterers, cap)) {
    return ParameterFault{ParameterField::Scatterers, *reason};
  }
  // After the count, the radius and the three cavity sizes are tested in this order, and the first
  // fault stops the search.
  const std::pair<double, ParameterField> values[] = {
      {parameters.radius, ParameterField::Radius},
      {parameters.cavity.lx, ParameterField::Lx},
      {parameters.cavity.ly, ParameterField::Ly},
      {parameters.cavity.l, ParameterField::L}};
  for (const auto& [value, field] : values) {
    if (std::optional<std::string> reason = FaultOfValue(field, value)) return ParameterFault{field, *reason};
  }
  // The squared length comes before the components, so (0, 0, 0) gets the squared-length message.
  // It also catches components that each pass but whose squares sum past the largest double.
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
