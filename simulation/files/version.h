#pragma once

#include <string_view>

namespace photonsim {

// The program's version, the project's in CMake: "0.2.0". Every front end
// prints it and every run file holds it.
std::string_view ProgramVersion();

}  // namespace photonsim
