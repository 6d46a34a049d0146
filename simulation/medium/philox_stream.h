#pragma once

#include <array>
#include <cstdint>

#include "simulation/medium/philox_medium.h"

namespace photonsim {

// Fractions in [0, 1) read in turn from path `path`'s Philox stream, from
// block `block` on: each block's low 64-bit half, then its high one, each
// taken as PlacePhiloxCentres takes a draw (its top 53 bits over 2^53).
class PhiloxStream {
 public:
  PhiloxStream(std::uint64_t seed, std::uint64_t path, std::uint64_t block) : seed_(seed), path_(path), block_(block) {}

  double operator()() {
    if (half_ == 2) {
      words_ = PhiloxBlock(seed_, path_, block_++);
      half_ = 0;
    }
    const std::uint64_t bits =
        (std::uint64_t{words_[2 * half_ + 1]} << 32) | words_[2 * half_];
    ++half_;
    return static_cast<double>(bits >> 11) * 0x1p-53;
  }

  // The next block a fraction would be read from, once this block's halves are used.
  std::uint64_t NextBlock() const { return block_; }

 private:
  std::uint64_t seed_;
  std::uint64_t path_;
  std::uint64_t block_;
  std::array<std::uint32_t, 4> words_{};
  int half_ = 2;
};

}  // namespace photonsim
