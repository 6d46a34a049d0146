#pragma once

#include <cstdint>
#include <string_view>

namespace photonsim {

// Text to 32-bit integer: optional blanks, an optional sign, decimal digits.
// Fails with "'<text>' is not a valid integer value".
std::int32_t TextToInteger(std::string_view text);

// Text to a finite double: optional blanks, an optional sign, digits with at
// most one decimal separator ('.' or `localeSeparator`), an optional exponent.
// Values too small for a double round to zero; values too large, "inf" and
// "nan" fail with "'<text>' is not a valid floating point value".
double TextToFloat(std::string_view text, char localeSeparator = '.');

}  // namespace photonsim
