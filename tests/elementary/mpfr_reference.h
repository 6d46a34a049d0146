#pragma once

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace photonsim {

// An MPFR number of enough bits that its rounding to a double is the
// correctly rounded value but within 2^-100 units of a halfway point: also
// where the value lies 2^-53 of itself off a halfway point and what decides
// is 2^-106 of it, as log(1 - 2^-52).
class MpfrNumber {
 public:
  static constexpr mpfr_prec_t Bits = 160;
  MpfrNumber() { mpfr_init2(value_, Bits); }
  explicit MpfrNumber(double x) : MpfrNumber() { mpfr_set_d(value_, x, MPFR_RNDN); }
  ~MpfrNumber() { mpfr_clear(value_); }
  MpfrNumber(const MpfrNumber&) = delete;
  MpfrNumber& operator=(const MpfrNumber&) = delete;
  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  double Rounded() const { return mpfr_get_d(value_, MPFR_RNDN); }

 private:
  mpfr_t value_;
};

// |computed - exact| in units in the last place of exact, the unit taken in
// exact's binade (2^-1074 for a subnormal).
inline double UlpError(double computed, const MpfrNumber& exact) {
  MpfrNumber difference(computed);
  mpfr_sub(difference.get(), difference.get(), exact.get(), MPFR_RNDN);
  const long exponent = mpfr_zero_p(exact.get()) ? -1021 : mpfr_get_exp(exact.get());  // exact in [2^(e-1), 2^e)
  const long unitExponent = std::max(exponent - 53, -1074L);
  mpfr_mul_2si(difference.get(), difference.get(), -unitExponent, MPFR_RNDN);
  return std::fabs(mpfr_get_d(difference.get(), MPFR_RNDN));
}

// How far a function is from the correctly rounded values.
struct Accuracy {
  double largestUlps = 0;
  double worstArgument = 0;
  std::size_t notCorrectlyRounded = 0;
  std::size_t count = 0;
};

inline void Record(Accuracy& accuracy, double argument, double computed, const MpfrNumber& exact) {
  const double error = UlpError(computed, exact);
  if (error > accuracy.largestUlps) {
    accuracy.largestUlps = error;
    accuracy.worstArgument = argument;
  }
  if (computed != exact.Rounded()) ++accuracy.notCorrectlyRounded;
  ++accuracy.count;
}

// The double `steps` places above x (below for negative steps), for finite x.
inline double UlpsAway(double x, std::int64_t steps) {
  const std::int64_t bits = std::bit_cast<std::int64_t>(x);
  const std::int64_t ordered = bits < 0 ? std::int64_t{INT64_MIN} - bits : bits;  // monotone in x
  const std::int64_t moved = ordered + steps;
  return std::bit_cast<double>(moved < 0 ? std::int64_t{INT64_MIN} - moved : moved);
}

}  // namespace photonsim
