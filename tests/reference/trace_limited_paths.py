#!/usr/bin/env python3
"""Default paths under a scattering limit, evaluated apart from the engine with
the formulas of trace_default_paths.py: a path that reaches LIMIT scatterings
ends there, where it stands, even when its next step would reach a wall.

Usage: trace_limited_paths.py LIMIT PATH...   prints for each path its
outcome (wall or trapped), length, scatterings, end point and direction,
each value with repr (round trip exact).
"""
import sys

from trace_default_paths import DEFAULTS, Lcg, medium, nearest_scatterer, nearest_wall, reflect


def trace_limited(centres, s, limit):
    p, d = [s.lx / 2, s.ly / 2, 0.0], [0.0, 0.0, 1.0]
    length, scatterings = 0.0, 0
    while True:
        wall = nearest_wall(p, d, s)
        best, index = nearest_scatterer(p, d, centres, wall, s)
        if index is None:
            p = [p[k] + wall * d[k] for k in range(3)]
            return "wall", length + wall, scatterings, p, d
        q = [p[k] + best * d[k] for k in range(3)]
        d = reflect(d, q, centres[index], s)
        scatterings += 1
        p = q
        length += best
        if scatterings >= limit:
            return "trapped", length, scatterings, p, d


def main():
    limit = int(sys.argv[1])
    wanted = sorted(int(a) for a in sys.argv[2:])
    rng = Lcg()
    for path in range(wanted[-1] + 1):
        centres = medium(rng, DEFAULTS)
        if path in wanted:
            outcome, length, scatterings, end, direction = trace_limited(centres, DEFAULTS, limit)
            print(path, outcome, repr(length), scatterings, *(repr(v) for v in end + direction))


if __name__ == "__main__":
    main()
