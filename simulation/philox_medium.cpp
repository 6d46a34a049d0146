#include "simulation/philox_medium.h"

#include <Random123/philox.h>

namespace photonsim {
namespace {

constexpr int FractionBits = 53;
constexpr double FractionScale = 0x1p-53;

std::uint32_t Low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t High(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

// An integer below 2^53 over 2^53: both exact, so the fraction is too.
double Fraction(std::uint32_t low, std::uint32_t high) {
  const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
  return static_cast<double>(bits >> (64 - FractionBits)) * FractionScale;
}

}  // namespace

std::array<std::uint32_t, 4> PhiloxBlock(std::uint64_t seed, std::uint64_t path, std::uint64_t block) {
  const r123::Philox4x32::ctr_type counter = {{Low(block), High(block), Low(path), High(path)}};
  const r123::Philox4x32::key_type key = {{Low(seed), High(seed)}};
  const r123::Philox4x32::ctr_type words = r123::Philox4x32()(counter, key);
  return {words[0], words[1], words[2], words[3]};
}

void PlacePhiloxCentres(std::int32_t count, const Cavity& cavity, std::uint64_t seed, std::uint64_t path, double* x,
                        double* y, double* z) {
  double* const axes[3] = {x, y, z};
  const double sizes[3] = {cavity.lx, cavity.ly, cavity.l};
  int axis = 0;
  std::int32_t centre = 0;
  for (std::uint64_t block = 0; centre < count; ++block) {
    const std::array<std::uint32_t, 4> words = PhiloxBlock(seed, path, block);
    for (int half = 0; half < 2 && centre < count; ++half) {
      axes[axis][centre] = Fraction(words[2 * half], words[2 * half + 1]) * sizes[axis];
      if (++axis == 3) {
        axis = 0;
        ++centre;
      }
    }
  }
}

}  // namespace photonsim
