#pragma once

#include <stdexcept>
#include <string>

namespace photonsim {

// Every failure of the engine: the message is what the user is shown.
class SimulationError : public std::runtime_error {
 public:
  explicit SimulationError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* DivisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* InvalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* OverflowMessage = "Floating point overflow";
inline constexpr const char* IntegerOverflowMessage = "Integer overflow";

}  // namespace photonsim
