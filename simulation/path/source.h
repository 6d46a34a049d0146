#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "simulation/medium/medium.h"
#include "simulation/numbers/vec3.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/photon.h"

namespace photonsim {

// The sources by name, in SourceKind's order.
inline constexpr std::string_view SourceNames[] = {"pencil", "disc", "gaussian", "lambertian"};

// The most random fractions a photon enters by, and those of one photon, in
// [0, 1), in the order its source takes them.
inline constexpr int MostEntryDraws = 4;
using EntryDraws = std::array<double, MostEntryDraws>;

// How many fractions a photon of `kind` takes: none for the pencil.
int EntryDrawCount(SourceKind kind);

// The entry point on z = 0: the pencil's, and the centre of a disc or a
// Gaussian beam; the face's centre when none is given.
Vec3 EntryPoint(const Source& source, const Cavity& cavity);

// The photon of the parameters' source, placed and directed by `draws`.
Photon EnteringPhoton(const Parameters& parameters, const EntryDraws& draws);

// Whether `point` lies strictly inside a sphere of `medium`.
bool InsideSphere(const MediumView& medium, const Vec3& point);

// A source that does not fit on the face: the parameter at fault (its key)
// and why.
struct SourceFault {
  std::string_view key;
  std::string reason;
};
std::optional<SourceFault> FindSourceFault(const Parameters& parameters);

}  // namespace photonsim
