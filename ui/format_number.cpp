/*
 * Formats a double in general notation to 15 significant digits with std::to_chars, then swaps in
 * the caller's decimal separator.
 */
#include "ui/format_number.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace photonsim {

constexpr int FormatDigits = 15;

std::string FormatNumber(double value, char decimalSeparator) {
  // Longest general form: sign, 15 digits, point, "e-308".
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, FormatDigits);
  std::string text(buffer.data(), result.ptr);
  // Only the point changes; the exponent's 'e' and its sign stay as they are.
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace photonsim
