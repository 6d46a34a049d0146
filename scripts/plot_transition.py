#!/usr/bin/python3
"""Draws docs/transition.png: the share of trapped paths, the share that
crosses the box and the mean scatterings of the paths that reach a wall,
against n R^3, across the void percolation threshold of overlapping spheres:
one photonsim.sweep of the number of spheres.

At one dense point the same paths are run again with a tenth and ten times
the scattering limit: a path trapped at the limit might be a long one that
would still end, so the trapped share must barely move with the limit.

Usage: PYTHONPATH=build/python /usr/bin/python3 scripts/plot_transition.py [OUTPUT]
Takes some 2.5 minutes of processor time, most of it in the trapped paths.
"""
import math
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # pylint: disable=wrong-import-position

import photonsim  # pylint: disable=wrong-import-position

RADIUS = 2.5
BOX = 40.0  # a cube, 16 radii a side
PATHS = 4000
# 10^5 keeps the plot to a few minutes: every trapped path costs the limit in steps.
LIMIT = 10**5
CHECK_LIMITS = (10**4, 10**6)
THRESHOLD_BAND = (0.82, 0.84)  # n R^3 where the void between the spheres stops percolating
DENSITIES = (0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0, 1.1, 1.2, 1.4, 1.6)
CHECK_DENSITY = 1.0
# Every point's path k draws its spheres from Philox's stream (SEED, k): the
# points share their random numbers, so that a change from one point to the
# next is the density's more than the noise's.
SEED = 0


def scatterers_for(density):
    return round(density * BOX**3 / RADIUS**3)


def density_of(scatterers):
    return scatterers * RADIUS**3 / BOX**3


def share_error(share, paths):
    return math.sqrt(share * (1 - share) / paths)


def point_of(result, scatterers, limit):
    """The figures of one point's Result, a sweep's or a run's."""
    summary = result.summary
    point = {"density": density_of(scatterers), "limit": limit, "trapped": summary.trapped_share,
             "crossed": summary.ended_on_wall[0] / PATHS, "scatterings": summary.mean_scatterings,
             "scatterings_error": summary.mean_scatterings_standard_error,
             "longest": int(result.scatterings[~result.trapped].max())}
    print(f"n R^3 = {point['density']:.3f} (N = {scatterers}), limit {limit}: {summary.trapped} of {PATHS} trapped, "
          f"mean scatterings {point['scatterings']:.1f}, longest path to a wall {point['longest']}, "
          f"{summary.elapsed_seconds:.1f} s", file=sys.stderr, flush=True)
    return point


def power(limit):
    return f"$10^{{{round(math.log10(limit))}}}$"


def draw(points, checks, output):
    figure, (trapped, crossed, scatterings) = plt.subplots(3, 1, sharex=True, figsize=(8, 10))
    x = [p["density"] for p in points]
    trapped.errorbar(x, [p["trapped"] for p in points], [share_error(p["trapped"], PATHS) for p in points],
                     marker="o", capsize=2, label=f"limit {power(LIMIT)}")
    crossed.errorbar(x, [p["crossed"] for p in points], [share_error(p["crossed"], PATHS) for p in points],
                     marker="o", capsize=2)
    scatterings.errorbar(x, [p["scatterings"] for p in points], [p["scatterings_error"] for p in points],
                         marker="o", capsize=2, label=f"limit {power(LIMIT)}")
    # Set a little apart from the point they check, so that the error bars do not hide each other.
    for check, marker, offset in zip(checks, ("v", "^"), (-0.015, 0.015)):
        label = f"the same paths, limit {power(check['limit'])}"
        trapped.errorbar(check["density"] + offset, check["trapped"], share_error(check["trapped"], PATHS),
                         marker=marker, linestyle="none", capsize=2, label=label)
        scatterings.errorbar(check["density"] + offset, check["scatterings"], check["scatterings_error"],
                             marker=marker, linestyle="none", capsize=2, label=label)
    for axes in (trapped, crossed, scatterings):
        axes.axvspan(*THRESHOLD_BAND, color="tab:red", alpha=0.25, label="void percolation threshold")
        axes.grid(alpha=0.3)
    trapped.set_ylabel("share of paths trapped")
    crossed.set_ylabel("share ending on the output surface")
    scatterings.set_ylabel("mean scatterings of the paths\nthat reached a wall")
    scatterings.set_yscale("log")
    scatterings.set_xlabel("$n R^3$,  $n = N / (L_x L_y L)$")
    trapped.legend(fontsize=8)
    scatterings.legend(fontsize=8)
    trapped.set_title(f"R = {RADIUS}, box {BOX:.0f}$^3$, {PATHS} paths a point (Philox, seed {SEED} at every point)")
    figure.text(0.02, 0.01, caption(points, checks), fontsize=8, va="bottom")
    figure.tight_layout(rect=(0, 0.07, 1, 1))
    figure.savefig(output, dpi=100)


def caption(points, checks):
    main_point = next(p for p in points if p["density"] == checks[0]["density"])
    runs = sorted([main_point, *checks], key=lambda p: p["limit"])
    limits = ", ".join(power(p["limit"]) for p in runs)
    shares = ", ".join(f"{p['trapped']:.4f}" for p in runs)
    means = ", ".join(f"{p['scatterings']:.0f}" for p in runs)
    return (f"A path that reaches {power(LIMIT)} scatterings counts as trapped: each trapped path costs that many "
            f"steps, and {power(LIMIT)}\nkeeps the plot to a few minutes on 2 cores. At $n R^3$ = "
            f"{main_point['density']:.2f} the same {PATHS} paths with limits {limits} give\ntrapped shares {shares}, "
            f"and mean scatterings {means} of the paths that reached a wall:\n"
            f"a few very long paths that do end carry the mean, but barely move the share.")


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "docs/transition.png"
    medium = {"radius": RADIUS, "cavity": (BOX, BOX, BOX), "generator": "philox", "seed": SEED, "threads": None}
    counts = [scatterers_for(d) for d in DENSITIES]
    sweep = photonsim.sweep("scatterers", counts, points=True, paths=PATHS, max_scatterings=LIMIT, progress=True,
                            **medium)
    points = [point_of(result, count, LIMIT) for count, result in zip(counts, sweep.points)]
    # max_scatterings is no parameter a sweep varies: the checks are runs of the point's own paths.
    checks = [point_of(photonsim.run(PATHS, scatterers=scatterers_for(CHECK_DENSITY), max_scatterings=limit, **medium),
                       scatterers_for(CHECK_DENSITY), limit) for limit in CHECK_LIMITS]
    draw(points, checks, output)


if __name__ == "__main__":
    main()
