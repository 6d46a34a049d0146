#!/usr/bin/env python3
"""Bin bounds of a cavity with L = 7: (i * 7) / 20 against i * (7 / 20), each
operation rounded to a double. Lists every i from 1 to 101 where the two
orders differ, and checks that the second is the next double below the first.

Usage: bin_bounds_l7.py
"""
import math

L = 7.0
for i in range(1, 102):
    bound, other = (i * L) / 20, i * (L / 20)
    if bound != other:
        assert other == math.nextafter(bound, 0.0)
        print(i, repr(bound), repr(other))
