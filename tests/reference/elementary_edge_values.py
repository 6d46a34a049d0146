#!/usr/bin/env python3
"""The finite, non-trivial expected values of tests/elementary/edge_values_test.cpp,
each correctly rounded from 60 digits with mpmath.

Usage: python3 tests/reference/elementary_edge_values.py
"""
import mpmath

mpmath.mp.dps = 60
tiniest = mpmath.mpf(2) ** -1074
largest = (2 - mpmath.mpf(2) ** -52) * mpmath.mpf(2) ** 1023
largest_finite_exp = mpmath.mpf(float.fromhex("0x1.62e42fefa39efp+9"))
values = {
    "e": mpmath.e,
    "exp(LargestFiniteExp)": mpmath.exp(largest_finite_exp),
    "ln 2": mpmath.log(2),
    "log(largest)": mpmath.log(largest),
    "log(tiniest)": mpmath.log(tiniest),
    "log1p(-1 + 2^-53) = log(2^-53)": mpmath.log(mpmath.mpf(2) ** -53),
    "sin(2 pi fl(1/12))": mpmath.sin(2 * mpmath.pi * mpmath.mpf(1.0 / 12)),
    "2 pi tiniest": 2 * mpmath.pi * tiniest,
    "cbrt(250)": mpmath.cbrt(250),
    "cbrt(largest)": mpmath.cbrt(largest),
    "sqrt(2)": mpmath.sqrt(2),
}
for name, value in values.items():
    if abs(value) < mpmath.mpf(2) ** -1022:
        print(f"{name}: {value} ({float(value / tiniest)} times 2^-1074)")
    else:
        print(f"{name}: {float(value).hex()}")
