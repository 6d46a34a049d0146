#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "simulation/medium/spheres.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// The tables a sample of spheres is read from: text, a header line "x,y,z,r"
// and one sphere a line, centre and radius separated by commas (blanks around
// a field, a carriage return before the line feed and blank lines at the end
// are allowed); or the records packing generators write, four little-endian
// IEEE doubles x, y, z and the diameter each, nothing else.
enum class SampleFormat { Csv, Xyzd };

// The format a file's name gives: a name ending in .xyzd holds records, any
// other text.
SampleFormat FormatOfSampleFile(const std::filesystem::path& file);

// Where sphere `index` (from 0) stands in a table: "line N" or "record N".
std::string PlaceInSample(SampleFormat format, std::size_t index);

// What a sample must be beyond a table of spheres with finite centres and
// positive radii, all within MaxLength.
struct SampleDemands {
  bool hard = false;  // no two spheres overlap
  std::int64_t mostSpheres = MaxScatterers;
};

// The spheres of `bytes`, a table of `format`, in the table's order, the
// radius of a record half its diameter. Throws SimulationError, with `name`
// and the line or record at fault, for a table that is not of its format,
// holds no sphere or more than demands.mostSpheres, a value that is not a
// number, not finite, beyond MaxLength or a radius of 0 or less, and when
// demands.hard for two spheres that overlap, naming both. Reading stops at
// the first line at fault.
Spheres ReadSample(std::string_view bytes, SampleFormat format, std::string_view name,
                   const SampleDemands& demands = {});

// Refuses spheres given as arrays (the module's) as ReadSample refuses a
// table, naming sphere i (from 0): arrays of unequal lengths, no sphere or
// more than demands.mostSpheres, a value out of range, and when demands.hard
// two spheres that overlap.
void CheckSample(const Spheres& spheres, std::string_view name, const SampleDemands& demands = {});

// The spheres of `file`, read a block at a time in the format its name
// gives, as ReadSample reads them; also refuses a file that cannot be read,
// or a directory.
Spheres ReadSampleFile(const std::filesystem::path& file, const SampleDemands& demands = {});

}  // namespace photonsim
