#!/usr/bin/env python3
"""A photon in an empty box whose walls reflect, traced in exact rational
arithmetic: the expected exits of the hand-worked tests in
reflecting_walls_test.cpp.

A photon starts at (Lx/2, Ly/2, 0). At each wall a share (1 - r) of its
weight leaves and it goes on with r times the weight, reflected; walls at the
same distance are taken in the order x = 0, x = Lx, y = 0, y = Ly, z = 0,
z = L; r = 0 or a weight below 1e-6 ends the path.

Usage: reflecting_walls_exits.py   prints each case's exits: face, point,
direction as it left, path length and share.
"""
from fractions import Fraction as F

CUT_OFF = F(1, 10**6)
FACES = ("X0", "XL", "Y0", "YL", "Incident", "Output")

CASES = {
    # name: (Lx, Ly, L), direction, side walls' r, output surface's r
    "slanted, r_w = 0.5": ((10, 14, 16), (F(12, 25), F(9, 25), F(4, 5)), F(1, 2), 0),
    "slanted, r_w = 1": ((10, 14, 16), (F(12, 25), F(9, 25), F(4, 5)), 1, 0),
    "edge x = Lx, y = Ly": ((8, 8, 5), (F(2, 3), F(2, 3), F(1, 3)), F(1, 2), 0),
    "corner x = Lx, y = Ly, z = L": ((8, 8, 2), (F(2, 3), F(2, 3), F(1, 3)), F(1, 2), F(1, 2)),
    "between z = L and z = 0": ((10, 10, 20), (0, 0, 1), 0, F(1, 2)),
    "cut off in a narrow column": ((1, 1, 100), (F(3, 5), 0, F(4, 5)), F(1, 2), 0),
}


def trace(size, direction, wall, output):
    p = [F(size[0], 2), F(size[1], 2), F(0)]
    d = list(direction)
    weight, length, exits = F(1), F(0), []
    planes = [(axis, offset) for axis in range(3) for offset in (0, size[axis])]
    while True:
        ahead = [(F(offset) - p[a]) / d[a] if d[a] != 0 else None for a, offset in planes]
        nearest = min(t for t in ahead if t is not None and t > 0)
        p = [p[a] + nearest * d[a] for a in range(3)]
        length += nearest
        for i, (axis, _) in enumerate(planes):
            if ahead[i] != nearest:
                continue
            r = output if FACES[i] == "Output" else 0 if FACES[i] == "Incident" else wall
            share = (1 - r) * weight
            if share > 0:
                exits.append((FACES[i], list(p), list(d), length, share))
            if r == 0:
                return exits, "wall", 0
            weight *= r
            d[axis] = -d[axis]
        if weight < CUT_OFF:
            return exits, "cut off", weight


def main():
    for name, case in CASES.items():
        exits, outcome, left = trace(*case)
        print(f"{name}: {outcome}, {len(exits)} exits, left {left}")
        for face, p, d, length, share in exits:
            print(f"  {face:8} point {[float(v) for v in p]} direction {[float(v) for v in d]} "
                  f"length {float(length)!r} share {share}")


if __name__ == "__main__":
    main()
