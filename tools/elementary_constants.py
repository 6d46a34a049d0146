#!/usr/bin/env python3
"""Prints the constants of simulation/numbers/elementary.cpp as C++ hex
literals, each the double nearest the value computed with 60 digits, and
the thresholds of exp found by testing the doubles about them exactly.

Usage: python3 tools/elementary_constants.py
"""
import struct

import mpmath

mpmath.mp.dps = 60


def nearest(value):
    """The double nearest an mpmath number (ties to even)."""
    return float(mpmath.mpf(value))  # mpf -> float rounds to nearest


def literal(value):
    return float(value).hex()


def next_up(x):
    bits = struct.unpack("<q", struct.pack("<d", x))[0]
    return struct.unpack("<d", struct.pack("<q", bits + (1 if x >= 0 else -1)))[0]


def next_down(x):
    bits = struct.unpack("<q", struct.pack("<d", x))[0]
    return struct.unpack("<d", struct.pack("<q", bits - (1 if x > 0 else -1)))[0]


def print_constant(name, value, why):
    print(f"// {why}")
    print(f"constexpr double {name} = {literal(value)};")


ln2 = mpmath.log(2)
# ln 2 to 42 bits, so that k ln2High is exact for |k| < 2^11.
ln2_high = float(mpmath.nint(ln2 * 2**42) / 2**42)
print_constant("InverseLn2", nearest(1 / ln2), "1 / ln 2")
print_constant("Ln2High", ln2_high, "ln 2 to 42 bits")
print_constant("Ln2Low", nearest(ln2 - ln2_high), "ln 2 - Ln2High")
half_pi_high = nearest(mpmath.pi / 2)
print_constant("HalfPiHigh", half_pi_high, "pi / 2")
print_constant("HalfPiLow", nearest(mpmath.pi / 2 - half_pi_high), "pi / 2 - HalfPiHigh")
for n in (6, 24):
    high = nearest(mpmath.mpf(1) / n)
    print_constant(f"InverseOf{n}High", high, f"1 / {n}")
    print_constant(f"InverseOf{n}Low", nearest(mpmath.mpf(1) / n - high), f"1 / {n} - its double")
print_constant("Sqrt2", nearest(mpmath.sqrt(2)), "sqrt 2")

# exp(x) rounds to a finite double up to the midpoint 2^1024 - 2^970
# (which rounds to even, 2^1024) and to a nonzero one above 2^-1075.
overflow_limit = mpmath.log(mpmath.mpf(2) ** 1024 - mpmath.mpf(2) ** 970)
x = nearest(overflow_limit)
while mpmath.mpf(x) >= overflow_limit:
    x = next_down(x)
while mpmath.mpf(next_up(x)) < overflow_limit:
    x = next_up(x)
print_constant("LargestFiniteExp", x, "the largest x whose e^x rounds to a finite double")
underflow_limit = mpmath.log(mpmath.mpf(2) ** -1075)
x = nearest(underflow_limit)
while mpmath.mpf(x) <= underflow_limit:
    x = next_up(x)
while mpmath.mpf(next_down(x)) > underflow_limit:
    x = next_down(x)
print_constant("SmallestNonzeroExp", x, "the smallest x whose e^x rounds to a nonzero double")

print("// Taylor coefficients 1 / n!, n = 3 to 14")
print(", ".join(literal(nearest(1 / mpmath.factorial(n))) for n in range(3, 15)))
print("// 2 / (2n + 1), n = 1 to 12")
print(", ".join(literal(nearest(mpmath.mpf(2) / (2 * n + 1))) for n in range(1, 13)))
print("// (-1)^n / (2n + 1)!, n = 2 to 9 (sine)")
print(", ".join(literal(nearest((-1) ** n / mpmath.factorial(2 * n + 1))) for n in range(2, 10)))
print("// (-1)^n / (2n)!, n = 3 to 10 (cosine)")
print(", ".join(literal(nearest((-1) ** n / mpmath.factorial(2 * n))) for n in range(3, 11)))

# e^x by 64ths of ln 2: x = (64 m + j) ln2 / 64 + r.
ln2_64 = ln2 / 64
# ln2 / 64 to 36 bits, so that k ln2Over64High is exact for |k| < 2^17.
exponent = mpmath.floor(mpmath.log(ln2_64, 2))  # ln2/64 = 2^exponent * [1, 2)
unit = mpmath.mpf(2) ** (exponent - 35)
ln2_64_high = float(mpmath.nint(ln2_64 / unit) * unit)
print_constant("SixtyFourOverLn2", nearest(64 / ln2), "64 / ln 2")
print_constant("Ln2Over64High", ln2_64_high, "ln 2 / 64 to 36 bits")
print_constant("Ln2Over64Low", nearest(ln2_64 - ln2_64_high), "ln 2 / 64 - Ln2Over64High")
print("// 2^(j / 64), j = 0 to 63, as the double nearest and the double nearest the rest")
for j in range(64):
    value = mpmath.mpf(2) ** (mpmath.mpf(j) / 64)
    high = nearest(value)
    print(f"    {{{literal(high)}, {literal(nearest(value - high))}}},")
print("// 1 / n!, n = 3 to 6")
print(", ".join(literal(nearest(1 / mpmath.factorial(n))) for n in range(3, 7)))
two_thirds = nearest(mpmath.mpf(2) / 3)
print_constant("TwoThirdsHigh", two_thirds, "2 / 3")
print_constant("TwoThirdsLow", nearest(mpmath.mpf(2) / 3 - two_thirds), "2 / 3 - TwoThirdsHigh")
