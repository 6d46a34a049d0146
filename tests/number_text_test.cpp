/*
 * Checks the text-to-number conversions against their rules. TextToInteger takes an optional sign
 * and surrounding blanks and must fit a 32-bit integer; TextToFloat takes decimal and exponent
 * forms with a chosen separator and must give a finite value. Every refusal is a SimulationError
 * whose message quotes the text, which FailureOf catches so that the message itself is compared.
 * Underflow rounds to a zero that keeps its sign, while overflow fails, however many digits or
 * exponent digits the text holds.
 */
#include "simulation/numbers/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Returns the message of the SimulationError that the conversion throws, or "no failure" if it
// throws none, so that an accepted text shows up as a mismatched message. Any other exception
// escapes and fails the test.
std::string FailureOf(void (*convert)(const std::string&), const std::string& text) {
  try {
    convert(text);
  } catch (const SimulationError& error) {
    return error.what();
  }
  return "no failure";
}

// The last two cases are the int32 limits exactly; the rejection test below refuses one past each.
TEST(TextToInteger, AcceptsSignsAndSurroundingBlanks) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"4000", 4000}, {" 42\t", 42},      {"+7", 7},
      {"-3", -3},     {"-0", 0},          {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToInteger(c.text), c.value);
  }
}

TEST(TextToInteger, RejectsAnythingElseNamingTheText) {
  // Only plain decimal digits count: "1e3", "4000.0" and "0x10" are refused as integers, and
  // "2147483648" is one past the largest int32.
  for (const char* text : {"", "   ", "abc", "4000.0", "1e3", "+-5", "--5", "-", "+", "12 3", "0x10",
                           "2147483648", "-2147483649", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureOf([](const std::string& t) { TextToInteger(t); }, text),
              "'" + std::string(text) + "' is not a valid integer value");
  }
}

// Judging by the last two cases, the given separator is taken besides '.': "2,5" reads as 2.5 with
// ',', and "2.5" still reads with ','.
TEST(TextToFloat, AcceptsDecimalAndExponentForms) {
  const struct {
    const char* text;
    char separator;
    double value;
  } cases[] = {
      {"2.5", '.', 2.5},
      {" 2.5\t", '.', 2.5},
      {"0.00000", '.', 0.0},
      {"1.00000", '.', 1.0},
      {"1e3", '.', 1000.0},
      {"-1E+3", '.', -1000.0},
      {".5", '.', 0.5},
      {"5.", '.', 5.0},
      {"+0.25e-2", '.', 0.0025},
      {"1e308", '.', 1e308},
      {"4.9e-324", '.', std::numeric_limits<double>::denorm_min()},
      {"1e-400", '.', 0.0},
      // Exponents beyond a 64-bit integer: read without a bound, the first would wrap and change sign.
      {"1e-9999999999999999999", '.', 0.0},
      {"1e-99999999999999999999", '.', 0.0},
      {"0e99999999999999999999", '.', 0.0},
      {"2,5", ',', 2.5},
      {"2.5", ',', 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToFloat(c.text, c.separator), c.value);
  }
}

// EXPECT_EQ would count -0.0 as equal to 0.0, so the sign is checked on its own: -1e-400
// underflows to a negative zero, not a positive one.
TEST(TextToFloat, KeepsTheSignOfZero) {
  EXPECT_TRUE(std::signbit(TextToFloat("-0")));
  EXPECT_TRUE(std::signbit(TextToFloat("-1e-400")));
  EXPECT_TRUE(std::signbit(TextToFloat("-1e-99999999999999999999")));
  EXPECT_FALSE(std::signbit(TextToFloat("0")));
}

// "1.8e308" is just past the largest double and is refused rather than read as infinity; "2,5"
// fails because the default separator is used here.
TEST(TextToFloat, RejectsNonFiniteAndMalformedTextsNamingTheText) {
  for (const char* text : {"", " ", "abc", "inf", "-inf", "nan", "infinity", "1e999", "-1e999", "1.8e308",
                           "1e9223372036854775808", "1e99999999999999999999", "-1e99999999999999999999",
                           "2,5", "1.2.3", "1e", "e5", ".", "+", "-", "1 e3", "0x1p3", "1e+", "1..", "2.5x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureOf([](const std::string& t) { TextToFloat(t); }, text),
              "'" + std::string(text) + "' is not a valid floating point value");
  }
}

// Even with ',' as the separator, a text may hold only one separator: mixing ',' and '.', or
// repeating ',', is refused.
TEST(TextToFloat, TakesOneSeparatorEvenWhereTheLocaleHasAnother) {
  EXPECT_THROW(TextToFloat("1,2.3", ','), SimulationError);
  EXPECT_THROW(TextToFloat("1,000,5", ','), SimulationError);
}

// A million digits outweigh an exponent read only up to some fixed clamp:
// 10^999999 × 10^-1000401 is 1e-402, which rounds to zero, and 10^-1000000 ×
// 10^1000400 is 1e400, which does not fit.
TEST(TextToFloat, TellsUnderflowFromOverflowWhateverTheNumberOfDigits) {
  // "1" followed by these 999999 zeros is 10^999999.
  const std::string zeros(999999, '0');
  EXPECT_EQ(TextToFloat("1" + zeros + "e-1000401"), 0.0);
  const std::string huge = "0." + zeros + "1e1000400";
  EXPECT_EQ(FailureOf([](const std::string& t) { TextToFloat(t); }, huge),
            "'" + huge + "' is not a valid floating point value");
  // 10^999999 × 10^-999990 is 10^9: the long run of digits shifts the exponent even when the
  // result fits.
  EXPECT_EQ(TextToFloat("1" + zeros + "e-999990"), 1e9) << "within range, the digits still count";
}

}  // namespace
}  // namespace photonsim
