#pragma once

#include <array>
#include <cstdint>

namespace photonsim {

// The exact sum of non-negative doubles and integers, held as one fixed-point
// integer with its last bit worth 2^-1074. Sums that add the same values in
// any order or grouping are equal, so totals of threads, ranks and slices
// combine to the same bits.
class ExactSum {
 public:
  // +infinity (an overflowed square, say) makes the sum infinite; a negative
  // value or a NaN throws std::domain_error.
  void Add(double value);
  void Add(std::uint64_t value);
  void Add(const ExactSum& other);

  // The sum rounded to the nearest double (ties to even); infinity past the
  // largest double.
  double Value() const;
  bool operator==(const ExactSum&) const = default;

 private:
  // 2^-1074 up to 2^1024, with 64 bits to spare for carries of 2^64 additions.
  static constexpr int Words = (1074 + 1024 + 64 + 63) / 64;

  void AddBits(std::uint64_t bits, int position);
  bool Bit(int position) const;
  bool AnyBitBelow(int position) const;

  std::array<std::uint64_t, Words> words_{};
  bool infinite_ = false;
};

}  // namespace photonsim
