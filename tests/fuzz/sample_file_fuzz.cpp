// libFuzzer target: any bytes as a sample table, text or records, with or
// without the check of a hard packing (the first byte chooses). Reading must
// end in spheres or in a SimulationError that names the table, never in
// another exception or a crash; the spheres must be finite with positive
// radii, a hard sample's apart, taken as arrays too, and the records of a
// text sample's spheres must read back to the same spheres.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulation/medium/sample_file.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr std::size_t MostPairsChecked = 2000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string Records(const Spheres& spheres) {
  std::string bytes;
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    for (const double value : {spheres.x[i], spheres.y[i], spheres.z[i], 2 * spheres.radius[i]}) {
      const auto bits = std::bit_cast<std::uint64_t>(value);
      for (int k = 0; k < 8; ++k) bytes += static_cast<char>((bits >> (8 * k)) & 0xff);
    }
  }
  return bytes;
}

void CheckSpheres(const Spheres& spheres, bool hard) {
  if (spheres.Count() == 0 || spheres.Count() > static_cast<std::size_t>(MaxScatterers)) Fail("a count out of range");
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    for (const double c : {spheres.x[i], spheres.y[i], spheres.z[i]}) {
      if (!(std::abs(c) <= MaxLength)) Fail("a coordinate out of range");
    }
    if (!(spheres.radius[i] > 0 && spheres.radius[i] <= MaxLength)) Fail("a radius out of range");
  }
  if (!hard || spheres.Count() > MostPairsChecked) return;
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (Overlap(spheres, i, j)) Fail("a hard sample with overlapping spheres");
    }
  }
}

void Check(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto choice = static_cast<unsigned char>(bytes.front());
  bytes.remove_prefix(1);
  const SampleFormat format = choice & 1 ? SampleFormat::Xyzd : SampleFormat::Csv;
  const SampleDemands demands{.hard = (choice & 2) != 0};
  Spheres spheres;
  try {
    spheres = ReadSample(bytes, format, "fuzz", demands);
  } catch (const SimulationError& error) {
    if (std::string_view(error.what()).substr(0, 4) != "fuzz") Fail("a refusal that does not name the table");
    return;
  }
  CheckSpheres(spheres, demands.hard);
  try {
    CheckSample(spheres, "arrays", demands);
  } catch (const SimulationError&) {
    Fail("spheres read from a table that the arrays' check refuses");
  }
  if (format == SampleFormat::Csv && ReadSample(Records(spheres), SampleFormat::Xyzd, "records", demands) != spheres) {
    Fail("records that read back to other spheres");
  }
}

}  // namespace
}  // namespace photonsim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photonsim::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
