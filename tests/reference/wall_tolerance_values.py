#!/usr/bin/env python3
"""Checks, with exact rationals, the coordinates wall_marks_test.cpp puts at
and just inside the wall tolerance of 0.01 (the double nearest 0.01): the
difference the engine computes, coordinate minus wall, is exact, and its
magnitude is exactly 0.01 or just below it.

Usage: wall_tolerance_values.py   prints each case and fails on any mismatch.
"""
import math
from fractions import Fraction

TOLERANCE = 0.01
# (coordinate, wall, expected: difference exactly the tolerance)
CASES = [
    (0.01, 0.0, True),
    (math.nextafter(0.01, 0.0), 0.0, False),
    (0.013, 0.023, True),
    (math.nextafter(0.013, 1.0), 0.023, False),
    (0.014, 0.024, True),
    (math.nextafter(0.014, 1.0), 0.024, False),
    (0.011999999999999999, 0.022, True),
    (math.nextafter(0.011999999999999999, 1.0), 0.022, False),
]

for coordinate, wall, at_tolerance in CASES:
    difference = coordinate - wall
    assert Fraction(difference) == Fraction(coordinate) - Fraction(wall), "inexact difference"
    assert (abs(difference) == TOLERANCE) == at_tolerance
    marked = abs(difference) < TOLERANCE
    assert marked == (not at_tolerance)
    print(repr(coordinate), repr(wall), repr(difference), "marked" if marked else "not marked")
