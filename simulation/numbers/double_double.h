#pragma once

namespace photonsim {

// A value held as the sum of a double and a much smaller rest, for the few
// steps of the elementary functions that need more than a double's digits.
// Each form is exact in IEEE double arithmetic in the order written (no
// fused multiply-add: the build turns contraction off).
struct DoubleDouble {
  double high;
  double low;
};

// a + b exactly, for any a and b (Knuth's two-sum).
inline DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  const double aPart = sum - bPart;
  return {sum, (a - aPart) + (b - bPart)};
}

// a + b exactly, where |a| >= |b| or a is 0 (Dekker's fast two-sum).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// a b exactly, for |a|, |b| below 2^995 and a product that does not
// underflow (Dekker's product over Veltkamp's split).
inline DoubleDouble TwoProduct(double a, double b) {
  constexpr double Splitter = 134217729.0;  // 2^27 + 1
  const double aSplit = Splitter * a, bSplit = Splitter * b;
  const double aHigh = aSplit - (aSplit - a), bHigh = bSplit - (bSplit - b);
  const double aLow = a - aHigh, bLow = b - bHigh;
  const double product = a * b;
  return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

}  // namespace photonsim
