#!/usr/bin/env python3
"""Media and paths of a cavity with Lx, Ly and L all different, evaluated
apart from the engine (plain IEEE doubles, one rounding per operation, in the
order the formulas give): the expected values of the non-cubic tests.

Usage: trace_noncubic_paths.py   prints the photon's start, some centres of
the first medium, the seed after it, and length, scatterings and end point of
the first paths after a fresh start, each value with repr (round trip exact).
"""
import math

N, R, LX, LY, L = 300, 2.5, 30.0, 70.0, 50.0
NO_HIT = 10000.0
PATHS = 3
SHOWN_CENTRES = (0, 1, 295, 296, 299)  # in the first block, and in the tail after it


class Lcg:
    def __init__(self):
        self.seed = 0

    def draw(self):
        self.seed = (self.seed * 134775813 + 1) % 2**32
        return self.seed / 4294967296.0


def medium(rng):
    return [(rng.draw() * LX, rng.draw() * LY, rng.draw() * L) for _ in range(N)]


def nearest_wall(p, d):
    best = NO_HIT
    for axis, offset in ((0, 0.0), (0, LX), (1, 0.0), (1, LY), (2, 0.0), (2, L)):
        den = d[axis]
        t = -1.0 if den == 0.0 else (offset - p[axis]) / den
        if 0 < t < best:
            best = t
    return best


def nearest_scatterer(p, d, centres, best):
    index = None
    for i, (cx, cy, cz) in enumerate(centres):
        ex, ey, ez = p[0] - cx, p[1] - cy, p[2] - cz
        b = 2 * ((ex * d[0] + ey * d[1]) + ez * d[2])
        c = ((ex * ex + ey * ey) + ez * ez) - R * R
        disc = b * b - 4 * c
        if disc > 0:
            t = (-b - math.sqrt(disc)) / 2
            if 0 < t < best:
                best, index = t, i
    return best, index


def reflect(d, q, centre):
    m = [(q[k] - centre[k]) / R for k in range(3)]
    s = math.sqrt((m[0] * m[0] + m[1] * m[1]) + m[2] * m[2])
    n = [m[k] / s for k in range(3)]
    k = -((d[0] * n[0] + d[1] * n[1]) + d[2] * n[2])
    return [d[j] + (2 * k) * n[j] for j in range(3)]


def trace(centres):
    p, d = [LX / 2, LY / 2, 0.0], [0.0, 0.0, 1.0]
    length, scatterings = 0.0, 0
    while True:
        wall = nearest_wall(p, d)
        best, index = nearest_scatterer(p, d, centres, wall)
        if index is None:
            return length + wall, scatterings, [p[k] + wall * d[k] for k in range(3)]
        q = [p[k] + best * d[k] for k in range(3)]
        d = reflect(d, q, centres[index])
        scatterings += 1
        p = q
        length += best


def main():
    rng = Lcg()
    print("start", repr(LX / 2), repr(LY / 2))
    for path in range(PATHS):
        centres = medium(rng)
        if path == 0:
            for i in SHOWN_CENTRES:
                print("centre", i, *(repr(v) for v in centres[i]))
            print("seed after the first medium", rng.seed)
        length, scatterings, end = trace(centres)
        print("path", path, repr(length), scatterings, *(repr(v) for v in end))


if __name__ == "__main__":
    main()
