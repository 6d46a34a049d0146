#!/usr/bin/env python3
"""A second, plain evaluation of the photon's path, written apart from the
engine: the expected values of the bit-exact path tests come from it.

Python floats are IEEE doubles, each operation rounded on its own (no fused
multiply-add), and math.sqrt is correctly rounded, so the order written here
is the order the results depend on.

Usage: trace_default_paths.py PATH...   prints length, scatterings and end
point of each default path (counting from 0 after a fresh start), with 17
significant digits.
"""
import collections
import math
import sys

# A medium's parameters; the photon enters along (0, 0, 1).
Setup = collections.namedtuple("Setup", "n r lx ly l")
DEFAULTS = Setup(4000, 2.5, 100.0, 100.0, 100.0)
NO_HIT = 10000.0


class Lcg:
    def __init__(self):
        self.seed = 0

    def draw(self):
        self.seed = (self.seed * 134775813 + 1) % 2**32
        return self.seed / 4294967296.0


def medium(rng, s):
    centres = []
    for _ in range(s.n):
        x = rng.draw() * s.lx
        y = rng.draw() * s.ly
        z = rng.draw() * s.l
        centres.append((x, y, z))
    return centres


def nearest_wall(p, d, s):
    best = NO_HIT
    for axis, offset in ((0, 0.0), (0, s.lx), (1, 0.0), (1, s.ly), (2, 0.0), (2, s.l)):
        den = d[axis]  # the normal is a unit axis vector: n·D is this component
        t = -1.0 if den == 0.0 else (offset - p[axis]) / den
        if 0 < t < best:
            best = t
    return best


def nearest_scatterer(p, d, centres, best, s):
    index = None
    rr = s.r * s.r
    for i, (cx, cy, cz) in enumerate(centres):
        ex, ey, ez = p[0] - cx, p[1] - cy, p[2] - cz
        b = 2 * ((ex * d[0] + ey * d[1]) + ez * d[2])
        c = ((ex * ex + ey * ey) + ez * ez) - rr
        disc = b * b - 4 * c
        if disc > 0:
            t = (-b - math.sqrt(disc)) / 2
            if 0 < t < best:
                best, index = t, i
    return best, index


def reflect(d, q, centre, s):
    m = [(q[k] - centre[k]) / s.r for k in range(3)]
    s = math.sqrt((m[0] * m[0] + m[1] * m[1]) + m[2] * m[2])
    n = [m[k] / s for k in range(3)]
    k = -((d[0] * n[0] + d[1] * n[1]) + d[2] * n[2])
    return [d[j] + (2 * k) * n[j] for j in range(3)]


def trace(centres, s):
    p, d = [s.lx / 2, s.ly / 2, 0.0], [0.0, 0.0, 1.0]
    length, scatterings = 0.0, 0
    while True:
        wall = nearest_wall(p, d, s)
        best, index = nearest_scatterer(p, d, centres, wall, s)
        if index is None:
            p = [p[k] + wall * d[k] for k in range(3)]
            return length + wall, scatterings, p
        q = [p[k] + best * d[k] for k in range(3)]
        d = reflect(d, q, centres[index], s)
        scatterings += 1
        p = q
        length += best


def main():
    wanted = sorted(int(a) for a in sys.argv[1:])
    rng = Lcg()
    for path in range(wanted[-1] + 1):
        centres = medium(rng, DEFAULTS)
        if path in wanted:
            length, scatterings, end = trace(centres, DEFAULTS)
            print(path, repr(length), scatterings, *(repr(v) for v in end))


if __name__ == "__main__":
    main()
