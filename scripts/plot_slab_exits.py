"""Where light leaves a wide slab: the exits on z = L of a lazy medium of
6.4 million spheres, 2000 × 2000 × 400 at the defaults' density, from the
batch runner's exits CSV.

    build/batch/photonsim-batch --generator lazy --seed 1 --scatterers 6400000 \\
        --lx 2000 --ly 2000 --l 400 --paths 200000 --threads 8 --exits exits.csv
    /usr/bin/python3 scripts/plot_slab_exits.py exits.csv docs/slab-exits.png
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

CENTRE = 1000.0  # the entry point, the centre of the face z = 0


def transmitted_exits(path):
    """The exits on z = L, and the number of paths the file spans: its rows
    come in path order, so the first and last rows' paths bound them."""
    xs, ys, shares, paths = [], [], [], []
    with open(path, newline="") as rows:
        for row in csv.DictReader(rows):
            paths.append(int(row["path"]))
            if row["face"] == "output":
                xs.append(float(row["x"]) - CENTRE)
                ys.append(float(row["y"]) - CENTRE)
                shares.append(float(row["share"]))
    if not paths:
        sys.exit(f"{path}: no exits")
    return np.array(xs), np.array(ys), np.array(shares), paths[-1] - paths[0] + 1


def main(exits, picture):
    x, y, share, paths = transmitted_exits(exits)
    radius = np.hypot(x, y)
    rms = np.sqrt(np.average(radius**2, weights=share))
    print(f"{paths} paths, {share.sum():.0f} transmitted; rms distance from the axis {rms:.1f}, "
          f"rms along x {np.sqrt(np.average(x**2, weights=share)):.1f}, median {np.median(radius):.1f}")
    figure, (spots, profile) = plt.subplots(1, 2, figsize=(11, 4.6))
    spots.hist2d(x, y, bins=80, range=[[-1000, 1000], [-1000, 1000]], weights=share, cmap="magma")
    spots.set_aspect("equal")
    spots.set_xlabel("x − Lx/2")
    spots.set_ylabel("y − Ly/2")
    spots.set_title("exits on z = L")
    edges = np.linspace(0, 1000, 41)
    counts, _ = np.histogram(radius, bins=edges, weights=share)
    rings = np.pi * (edges[1:] ** 2 - edges[:-1] ** 2)
    middles = (edges[1:] + edges[:-1]) / 2
    profile.semilogy(middles, counts / rings / share.sum(), "o-", markersize=3)
    profile.axvline(rms, color="grey", linestyle="--", label=f"rms {rms:.0f}")
    profile.set_xlabel("distance from the axis")
    profile.set_ylabel("transmitted share per unit area, normalised")
    profile.legend()
    figure.suptitle(f"6.4 × 10⁶ spheres of radius 2.5 in 2000 × 2000 × 400 (lazy medium), {paths} paths")
    figure.tight_layout()
    figure.savefig(picture, dpi=100)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
