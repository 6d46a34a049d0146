#pragma once

// What the elementary functions' files share; not for use elsewhere.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace photonsim::elementary {

inline constexpr double SmallestNormal = 0x1p-1022;
inline constexpr double SubnormalScale = 0x1p54;  // lifts a subnormal into the normal range
inline constexpr int SubnormalExponent = 54;
inline constexpr double Sqrt2 = 0x1.6a09e667f3bcdp+0;

// c[0] + x (c[1] + x (c[2] + ...)).
template <std::size_t Count>
double Horner(const std::array<double, Count>& c, double x) {
  double sum = c[Count - 1];
  for (std::size_t i = Count - 1; i-- > 0;) sum = c[i] + x * sum;
  return sum;
}

// The whole number nearest x, ties to even, for |x| < 2^51: adding 1.5 2^52
// leaves no bits below the units.
inline double NearestWhole(double x) {
  constexpr double Shift = 0x1.8p52;
  return (x + Shift) - Shift;
}

// 2^k for -1022 <= k <= 1023.
inline double PowerOfTwo(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

// A positive finite x as 2^e m with m in [1/sqrt2, sqrt2), exactly.
struct Parts {
  double m;
  int e;
};

inline Parts DecomposeNormal(double x) {
  constexpr std::uint64_t FractionBits = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t ExponentOfOne = std::uint64_t{1023} << 52;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const Parts parts = {std::bit_cast<double>((bits & FractionBits) | ExponentOfOne),
                       static_cast<int>(bits >> 52) - 1023};
  return parts.m > Sqrt2 ? Parts{0.5 * parts.m, parts.e + 1} : parts;
}

inline Parts Decompose(double x) {
  if (x >= SmallestNormal) return DecomposeNormal(x);
  const Parts lifted = DecomposeNormal(x * SubnormalScale);
  return {lifted.m, lifted.e - SubnormalExponent};
}

}  // namespace photonsim::elementary
