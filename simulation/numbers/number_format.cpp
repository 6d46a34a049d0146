/*
 * Turns a double into text with std::to_chars in general format, either with the shortest
 * round-tripping digits or with 17 significant digits.
 */
#include "simulation/numbers/number_format.h"

#include <charconv>

namespace photonsim {
namespace {

constexpr int ExactDigits = 17;

template <typename... Precision>
std::string Format(double value, Precision... precision) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision...);
  // result.ptr marks the end of what to_chars wrote.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatShortest(double value) { return Format(value); }
std::string FormatExact(double value) { return Format(value, ExactDigits); }

}  // namespace photonsim
