/*
 * Gives the version the build passes in as PHOTONSIM_VERSION; without it compilation stops.
 */
#include "simulation/files/version.h"

#ifndef PHOTONSIM_VERSION
#error "PHOTONSIM_VERSION names the program's version"
#endif

namespace photonsim {

std::string_view ProgramVersion() { return PHOTONSIM_VERSION; }

}  // namespace photonsim
