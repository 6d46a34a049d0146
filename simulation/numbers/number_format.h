#pragma once

#include <string>

namespace photonsim {

// Shortest text that reads back as the same double.
std::string FormatShortest(double value);
// 17 significant digits: reads back as the same double in any reader.
std::string FormatExact(double value);

}  // namespace photonsim
