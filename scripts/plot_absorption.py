#!/usr/bin/python3
"""Draws docs/absorption.png: the transmitted, reflected and absorbed
shares of a slab against the host's absorption coefficient, from one run
traced without absorption and photonsim.absorb() at each value; three runs
traced with absorption mark the same shares.

The slab is 100 thick with mirror side walls, so that no light leaves
sideways: an infinite slab of about 8 dilute mean free paths.

Usage: PYTHONPATH=build/python /usr/bin/python3 scripts/plot_absorption.py [OUTPUT]
"""
import math
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # pylint: disable=wrong-import-position
import numpy as np  # pylint: disable=wrong-import-position

import photonsim  # pylint: disable=wrong-import-position

PATHS = 20000
# The default medium's density, 4000 spheres in 100^3, in a 50 x 50 column.
SLAB = {"scatterers": 1000, "radius": 2.5, "cavity": (50.0, 50.0, 100.0), "wall_reflection": 1.0,
        "generator": "philox"}
THICKNESS = SLAB["cavity"][2]
ABSORPTIONS = np.geomspace(1e-5, 1e-1, 41)
TRACED = (1e-4, 1e-3, 1e-2)  # runs traced with absorption, to mark

output = sys.argv[1] if len(sys.argv) > 1 else "docs/absorption.png"

run = photonsim.run(PATHS, progress=True, **SLAB)
absorbed = [photonsim.absorb(run, mu).summary for mu in ABSORPTIONS]
traced = [photonsim.run(PATHS, absorption=mu, **SLAB).summary for mu in TRACED]

for share, colour in (("transmitted", "C0"), ("reflected", "C1"), ("absorbed", "C2")):
    plt.plot(ABSORPTIONS, [s[f"mean_{share}_share"] for s in absorbed], color=colour,
             label=f"{share}, absorb() of one run")
    plt.plot(TRACED, [s[f"mean_{share}_share"] for s in traced], "o", color=colour, fillstyle="none")
plt.plot(ABSORPTIONS, np.exp(-ABSORPTIONS * THICKNESS), "k:", label="exp(-μa L), a beam through the empty slab")
plt.plot([], [], "ko", fillstyle="none", label="runs traced with absorption")
plt.xscale("log")
plt.xlabel("absorption coefficient μa (per unit length)")
plt.ylabel("share of the photons")
l_dilute = 1 / (SLAB["scatterers"] / math.prod(SLAB["cavity"]) * math.pi * SLAB["radius"]**2)
plt.title(f"A slab of L = {THICKNESS:g} ≈ {THICKNESS / l_dilute:.1f} l, mirror sides, {PATHS} paths")
plt.legend(fontsize="small")
plt.savefig(output, dpi=100)
print(f"T at μa = 0: {run.summary.mean_transmitted_share:.4f}; mean path length {run.summary.mean_path_length:.1f}")
