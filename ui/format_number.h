#pragma once

#include <string>

namespace photonsim {

// General format with at most 15 significant digits: no trailing zeros, no
// point for whole numbers, no group separators, exponent form only for very
// large or small magnitudes.
std::string FormatNumber(double value, char decimalSeparator);

}  // namespace photonsim
