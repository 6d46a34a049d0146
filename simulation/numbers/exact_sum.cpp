/*
 * Holds the sum as one fixed-point integer in words_, lowest word first, with bit p worth 2^(p -
 * 1074). Each Add places a value's bits at their position through AddBits, which carries upward
 * through AddCarry. Value finds the highest set bit and rounds the 53 bits from there to nearest,
 * ties to even.
 */
#include "simulation/numbers/exact_sum.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace photonsim {
namespace {

constexpr int IntegerPosition = 1074;  // where the bit worth 1 sits
constexpr int MantissaBits = 52;
constexpr std::uint64_t MantissaMask = (std::uint64_t{1} << MantissaBits) - 1;

}  // namespace

void ExactSum::Add(double value) {
  // The negated test throws for NaN too, since every comparison with NaN is false.
  if (!(value >= 0.0)) throw std::domain_error("an exact sum takes values >= 0");
  if (value == 0.0) return;  // -0.0 too, whose sign bit would read as an exponent
  if (std::isinf(value)) {
    infinite_ = true;
    return;
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biasedExponent = static_cast<int>(bits >> MantissaBits);
  const std::uint64_t fraction = bits & MantissaMask;
  // A subnormal is fraction × 2^-1074; a normal (2^52 + fraction) × 2^(e - 1075).
  if (biasedExponent == 0) {
    AddBits(fraction, 0);
  } else {
    // The normal's lowest bit, worth 2^(e - 1075), goes to position e - 1. For 1.0, e = 1023 puts
    // its leading 2^52 at 1022 + 52 = 1074, the units bit.
    AddBits(fraction | (MantissaMask + 1), biasedExponent - 1);
  }
}

void ExactSum::Add(std::uint64_t value) { AddBits(value, IntegerPosition); }

void ExactSum::Add(const ExactSum& other) {
  infinite_ = infinite_ || other.infinite_;
  std::uint64_t carry = 0;
  for (int i = 0; i < Words; ++i) {
    const std::uint64_t partial = words_[i] + other.words_[i];
    const std::uint64_t sum = partial + carry;
    // Each comparison is 1 exactly when its addition wrapped; both cannot wrap at once.
    carry = static_cast<std::uint64_t>(partial < words_[i]) + static_cast<std::uint64_t>(sum < partial);
    words_[i] = sum;
  }
}

void ExactSum::ThrowNoPlace(int place) {
  throw std::out_of_range("an exact sum has no packed place " + std::to_string(place));
}

void ExactSum::AddBits(std::uint64_t bits, int position) {
  const int word = position / 64;
  const int shift = position % 64;
  // A shift of 0 is special-cased because shifting a 64-bit value by 64 is undefined.
  std::uint64_t carry = shift == 0 ? 0 : bits >> (64 - shift);
  const std::uint64_t low = bits << shift;
  words_[word] += low;
  carry += static_cast<std::uint64_t>(words_[word] < low);  // cannot overflow: the high part is < 2^63
  AddCarry(word + 1, carry);
}

// Past the highest word a carry is lost, as in a fixed-width integer.
void ExactSum::AddCarry(int word, std::uint64_t carry) {
  for (int i = word; carry != 0 && i < Words; ++i) {
    words_[i] += carry;
    carry = static_cast<std::uint64_t>(words_[i] < carry);
  }
}

bool ExactSum::Bit(int position) const { return (words_[position / 64] >> (position % 64)) & 1u; }

bool ExactSum::AnyBitBelow(int position) const {
  for (int i = 0; i < position / 64; ++i) {
    if (words_[i] != 0) return true;
  }
  const int shift = position % 64;
  // The left shift keeps only the word's bits below position.
  return shift != 0 && (words_[position / 64] << (64 - shift)) != 0;
}

double ExactSum::Value() const {
  if (infinite_) return HUGE_VAL;
  int top = Words - 1;
  while (top >= 0 && words_[top] == 0) --top;
  if (top < 0) return 0.0;
  const int highest = 64 * top + 63 - std::countl_zero(words_[top]);
  // Here the whole sum sits in words_[0] below 2^54, so the conversion is exact.
  if (highest <= MantissaBits) return std::ldexp(static_cast<double>(words_[0]), -IntegerPosition);  // exact

  // The 53 bits from `highest` down, rounded to nearest, ties to even.
  const int lowest = highest - MantissaBits;
  std::uint64_t mantissa = 0;
  for (int position = highest; position >= lowest; --position) mantissa = (mantissa << 1) | (Bit(position) ? 1u : 0u);
  // highest is at least 53 here, so lowest - 1 >= 0. A round bit of 1 with a lower bit set, or
  // with an odd mantissa, rounds up.
  const bool half = Bit(lowest - 1);
  if (half && (AnyBitBelow(lowest - 1) || (mantissa & 1u) != 0)) ++mantissa;
  return std::ldexp(static_cast<double>(mantissa), lowest - IntegerPosition);  // 2^53 after rounding is exact too
}

}  // namespace photonsim
