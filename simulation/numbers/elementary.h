#pragma once

namespace photonsim {

// The engine's own elementary functions. The C library picks its versions by
// the processor (with fused multiply-adds where it has them), so the same run
// would give other bits on another machine; these are plain IEEE double
// operations in a fixed order and give the same bits everywhere. Each is
// within 1 ulp of the correctly rounded value (nearly always equal to it) and
// raises the floating-point faults the C library's raises: division by zero
// for Log(0), overflow past e^709.78, invalid outside the domain.

double Exp(double x);
double Expm1(double x);  // e^x - 1
double Log(double x);
double Log1p(double x);  // log(1 + x)

// sin(2 pi u) and cos(2 pi u), for an angle drawn as a share u of a turn:
// reduced exactly by whole and quarter turns.
double SinTwoPi(double u);
double CosTwoPi(double u);

double Cbrt(double x);  // correctly rounded but within 2^-48 units of a halfway point

// base^share for a positive base and |share| <= 1, as between the ends of a
// geometric sweep; C's pow at ±0, infinity and NaN; invalid for a negative
// base and a share other than 0 (where C's pow gives base^±1 at ±1).
double FractionalPower(double base, double share);

}  // namespace photonsim
