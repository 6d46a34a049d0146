#!/usr/bin/python3
"""The volume of a ball inside the box [0, lx] x [0, ly] x [0, l], apart from the engine.

scipy.integrate.quad, adaptive, over z and then x of the exact chord along y,
for the cases of tests/packing_stats_test.cpp that walls cut in more than
symmetric ways. Prints each volume to 17 digits.
Usage: volume_inside_box.py
"""
import math

from scipy import integrate

BOX = (10.0, 12.0, 14.0)
CASES = [(5, 6, 7, 9), (0.7, 11.1, 1.3, 1.9), (-0.4, 3, 13.5, 1.2)]


def volume_inside(cx, cy, cz, r, lx, ly, l):
    def chord(x, z):
        q = r * r - (z - cz) ** 2 - (x - cx) ** 2
        if q <= 0:
            return 0.0
        h = math.sqrt(q)
        return max(min(cy + h, ly) - max(cy - h, 0.0), 0.0)

    def area(z):
        w2 = r * r - (z - cz) ** 2
        if w2 <= 0:
            return 0.0
        w = math.sqrt(w2)
        a, b = max(cx - w, 0.0), min(cx + w, lx)
        if b <= a:
            return 0.0
        return integrate.quad(lambda x: chord(x, z), a, b, epsabs=0, epsrel=1e-12, limit=500)[0]

    return integrate.quad(area, max(cz - r, 0.0), min(cz + r, l), epsabs=0, epsrel=1e-11, limit=500)[0]


if __name__ == "__main__":
    import warnings

    warnings.simplefilter("ignore")
    for case in CASES:
        print(case, f"{volume_inside(*case, *BOX):.17g}")
