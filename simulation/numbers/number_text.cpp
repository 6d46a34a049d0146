#include "simulation/numbers/number_text.h"

#include <charconv>
#include <string>
#include <system_error>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void FailInteger(std::string_view text) {
  throw SimulationError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void FailFloat(std::string_view text) {
  throw SimulationError("'" + std::string(text) + "' is not a valid floating point value");
}

// A decimal number checked for syntax and rewritten with '.' as separator,
// with the power of ten of its leading digit (enough to tell an overflow
// from an underflow when the value does not fit a double).
struct DecimalText {
  std::string normalized;
  long magnitude = 0;
  bool valid = false;
};

// Beyond this many decimal places past the text's own digits, every value is
// out of a double's range (its exponents reach 10^-324 to 10^308), whichever
// the digits: an exponent is read up to the text's length plus this.
constexpr long DoubleDecimalReach = 400;

DecimalText ScanDecimal(std::string_view s, char localeSeparator) {
  DecimalText out;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out.normalized += '-';
    ++i;
  }
  long integerDigits = 0;     // after leading zeros
  long leadingFractionZeros = 0;
  bool seenSeparator = false, seenDigit = false, seenNonZero = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      seenDigit = true;
      if (c != '0') seenNonZero = true;
      if (!seenSeparator && seenNonZero) ++integerDigits;
      if (seenSeparator && !seenNonZero) ++leadingFractionZeros;
      out.normalized += c;
    } else if ((c == '.' || c == localeSeparator) && !seenSeparator) {
      seenSeparator = true;
      out.normalized += '.';
    } else {
      break;
    }
  }
  if (!seenDigit) return out;
  long exponent = 0;
  const long exponentClamp = static_cast<long>(s.size()) + DoubleDecimalReach;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out.normalized += 'e';
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negative = s[i] == '-';
      out.normalized += s[i];
      ++i;
    }
    const std::size_t exponentStart = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (exponent < exponentClamp) exponent = exponent * 10 + (s[i] - '0');
      out.normalized += s[i];
    }
    if (i == exponentStart) return out;
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return out;
  out.magnitude = integerDigits > 0 ? integerDigits - 1 + exponent : exponent - leadingFractionZeros - 1;
  out.valid = true;
  return out;
}

}  // namespace

std::int32_t TextToInteger(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  const bool hasSign = !s.empty() && (s.front() == '+' || s.front() == '-');
  const std::string_view digits = hasSign ? s.substr(1) : s;
  if (digits.empty()) FailInteger(text);
  for (const char c : digits) {
    if (!IsDigit(c)) FailInteger(text);
  }
  // from_chars takes a minus but no plus.
  if (s.front() == '+') s.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) FailInteger(text);
  return value;
}

double TextToFloat(std::string_view text, char localeSeparator) {
  const DecimalText decimal = ScanDecimal(TrimBlanks(text), localeSeparator);
  if (!decimal.valid) FailFloat(text);
  const std::string& n = decimal.normalized;
  double value = 0.0;
  const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
  if (error == std::errc::result_out_of_range && decimal.magnitude < 0) {
    return n.front() == '-' ? -0.0 : 0.0;
  }
  if (error != std::errc() || end != n.data() + n.size()) FailFloat(text);
  return value;
}

}  // namespace photonsim
