#!/usr/bin/python3
"""Draws docs/flight-time.png, the README's example plot: the flight-time
distribution of the default 100001 paths.

Usage: PYTHONPATH=build/python /usr/bin/python3 scripts/plot_flight_time.py [OUTPUT]
"""
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # pylint: disable=wrong-import-position

import photonsim  # pylint: disable=wrong-import-position

output = sys.argv[1] if len(sys.argv) > 1 else "docs/flight-time.png"

result = photonsim.run(100001, progress=True)
plt.stairs(result.histogram, result.bin_edges, fill=True)
plt.xlabel("path length (flight time × speed of light)")
plt.ylabel("paths per bin of width L/20")
plt.title(f"{result.summary.paths} default paths, mean length {result.summary.mean_path_length:.1f}")
plt.savefig(output, dpi=100)
