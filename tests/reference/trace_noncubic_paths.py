#!/usr/bin/env python3
"""Media and paths of a cavity with Lx, Ly and L all different, evaluated
apart from the engine with the evaluation of trace_default_paths.py: the
expected values of the non-cubic tests.

Usage: trace_noncubic_paths.py   prints the photon's start, some centres of
the first medium, the seed after it, and length, scatterings and end point of
the first paths after a fresh start, each value with repr (round trip exact).
"""
from trace_default_paths import Lcg, Setup, medium, trace

NONCUBIC = Setup(300, 2.5, 30.0, 70.0, 50.0)
PATHS = 3
SHOWN_CENTRES = (0, 1, 295, 296, 299)  # in the first block, and in the tail after it


def main():
    rng = Lcg()
    print("start", repr(NONCUBIC.lx / 2), repr(NONCUBIC.ly / 2))
    for path in range(PATHS):
        centres = medium(rng, NONCUBIC)
        if path == 0:
            for i in SHOWN_CENTRES:
                print("centre", i, *(repr(v) for v in centres[i]))
            print("seed after the first medium", rng.seed)
        length, scatterings, end = trace(centres, NONCUBIC)
        print("path", path, repr(length), scatterings, *(repr(v) for v in end))


if __name__ == "__main__":
    main()
