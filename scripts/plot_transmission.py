#!/usr/bin/python3
"""Draws docs/transmission.png: the share of the light a column with mirror
side walls transmits, against its length L in mean free paths
l = 1 / (n pi R^2), for a dilute medium and for the default medium's density
and radius, beside diffusion theory T = (l + z_e) / (L + 2 z_e) with
z_e = 0.7104 l (Durian, Phys. Rev. E 50, 857, 1994). Mirror side walls make
the column an infinite slab; the output surface reflects nothing. Each
medium is one photonsim-batch --sweep of L with --hold density, each point
traced until T's standard error is 2.5 % of T.

Usage: /usr/bin/python3 scripts/plot_transmission.py [--batch PATH] [--output FILE] [--threads T]
Prints each point's figures; takes some 4 minutes on 2 cores.
"""
import argparse
import csv
import io
import math
import subprocess
import time
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # pylint: disable=wrong-import-position
import numpy  # pylint: disable=wrong-import-position
from matplotlib.ticker import NullFormatter  # pylint: disable=wrong-import-position

ROOT = Path(__file__).resolve().parent.parent
LENGTHS = (1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32)  # L / l
COLUMN_WIDTH = 2  # Lx = Ly, in mean free paths
EXTRAPOLATION = 0.7104  # z_e / l
RELATIVE_ERROR = 0.025  # wanted at each point: each sweep's point runs until T's standard error is this share of T
MOST_PATHS = 60000  # twice what diffusion theory's T asks for at the longest column
# photonsim-batch's --l, which the sweep leaves at its default: --hold density keeps N / (Lx Ly L) of that box.
GIVEN_L = 100
L_TICKS = (1, 2, 5, 10, 20, 30)
T_TICKS = (0.05, 0.1, 0.2, 0.3, 0.5, 0.7)

# name: (spheres per unit volume, radius); the dilute one fills 2.7 % of the
# volume, the default one 26 %.
MEDIA = {
    "dilute: R = 0.02, l = 1": (1 / (math.pi * 0.02**2), 0.02),
    "default density and radius: n = 4000 / 100³, R = 2.5": (4000 / 100**3, 2.5),
}


def diffusion(length):
    """T of diffusion theory for a slab `length` mean free paths thick."""
    return (1 + EXTRAPOLATION) / (length + 2 * EXTRAPOLATION)


def transmission(batch, threads, density, radius):
    """Sweeps the column's length over LENGTHS mean free paths; returns a point a length:
    (L / l, T, its error, spheres, paths)."""
    free_path = 1 / (density * math.pi * radius**2)
    width = COLUMN_WIDTH * free_path
    lengths = ",".join(repr(length * free_path) for length in LENGTHS)
    command = [batch, "--scatterers", str(round(density * width * width * GIVEN_L)), "--radius", repr(radius),
               "--lx", repr(width), "--ly", repr(width), "--wall-reflection", "1", "--output-reflection", "0",
               "--generator", "philox", "--paths", str(MOST_PATHS), "--until", f"transmitted:{RELATIVE_ERROR * 100:g}%",
               "--threads", str(threads), "--sweep", f"l={lengths}", "--hold", "density", "--sweep-table", "-"]
    table = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    # L / l with the density the rounded count gives, whose mean free path the table holds.
    return [(float(row["value"]) / float(row["dilute_mean_free_path"]), float(row["mean_transmitted_share"]),
             float(row["mean_transmitted_share_standard_error"]), int(row["scatterers"]), int(row["paths"]))
            for row in csv.DictReader(io.StringIO(table))]


def plot(results, output):
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(7, 7), height_ratios=(2, 1))
    lengths = numpy.geomspace(0.8 * LENGTHS[0], 1.25 * LENGTHS[-1], 100)
    top.plot(lengths, diffusion(lengths), "k-", label="diffusion theory, $z_e = 0.7104\\,l$")
    for (name, points), marker in zip(results.items(), "os"):
        x = [p[0] for p in points]
        top.errorbar(x, [p[1] for p in points], [p[2] for p in points], fmt=marker, ms=4, capsize=2, label=name)
        bottom.errorbar(x, [p[1] / diffusion(p[0]) for p in points], [p[2] / diffusion(p[0]) for p in points],
                        fmt=marker, ms=4, capsize=2)
    bottom.axhline(1, color="k", lw=1)
    top.set(xscale="log", yscale="log", ylabel="transmitted share T")
    top.set_title(f"Mirror side walls ($L_x = L_y = {COLUMN_WIDTH}\\,l$), output surface reflecting nothing")
    top.legend(fontsize=8)
    bottom.set(xlabel="column length $L / l$,  $l = 1 / (n \\pi R^2)$", ylabel="T / diffusion theory")
    top.set_yticks(T_TICKS, [str(t) for t in T_TICKS])
    top.yaxis.set_minor_formatter(NullFormatter())
    bottom.set_xticks(L_TICKS, [str(x) for x in L_TICKS])
    bottom.xaxis.set_minor_formatter(NullFormatter())
    for axis in (top, bottom):
        axis.grid(True, which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(output, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--batch", default=str(ROOT / "build/batch/photonsim-batch"), help="photonsim-batch to run")
    parser.add_argument("--output", default=str(ROOT / "docs/transmission.png"))
    parser.add_argument("--threads", type=int, default=2)
    args = parser.parse_args()
    start = time.monotonic()
    results = {}
    for name, (density, radius) in MEDIA.items():
        print(name)
        print(" L/l     spheres   paths   T                  diffusion  T/diffusion")
        results[name] = transmission(args.batch, args.threads, density, radius)
        for x, t, error, spheres, paths in results[name]:
            print(f"{x:6.3f} {spheres:9d} {paths:7d}   {t:.4f} ± {error:.4f}    {diffusion(x):.4f}     "
                  f"{t / diffusion(x):.3f} ± {error / diffusion(x):.3f}", flush=True)
    plot(results, args.output)
    print(f"wrote {args.output} in {time.monotonic() - start:.0f} s")


if __name__ == "__main__":
    main()
