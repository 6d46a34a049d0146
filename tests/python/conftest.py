"""The batch runner as the reference: photonsim-batch is a separate program
over the same engine, and its CSV holds every double in a form that reads
back exactly with float()."""
import csv
import os
import subprocess

import numpy as np
import pytest

BATCH = os.environ.get("PHOTONSIM_BATCH", "")
WALL_NAMES = ("output", "incident", "x0", "xL", "y0", "yL")
# The fields of a path's row that the batch runner's per-path CSV holds.
ROW_FIELDS = ("path", "length", "scatterings", "end", "direction", "walls", "trapped", "transmitted", "reflected",
              "lost", "absorbed")
# The summary's share lines by their names in the module.
SHARE_NAMES = (("transmitted", "transmitted"), ("reflected", "reflected"), ("lost", "lost"), ("cut-off", "cut_off"),
               ("absorbed", "absorbed"))
SHARE_LINES = {f"mean {name} share over all paths": f"mean_{key}_share" for name, key in SHARE_NAMES}
SHARE_LINES.update({f"standard error of mean {name} share": f"mean_{key}_share_standard_error"
                    for name, key in SHARE_NAMES})
SUMMARY_LINES = {
    "paths": "paths",
    "trapped paths": "trapped",
    "trapped share": "trapped_share",
    "means over paths that reached a wall": "paths_reaching_wall",
    "mean path length": "mean_path_length",
    "mean scatterings": "mean_scatterings",
    "mean free path": "mean_free_path",
    "standard error of mean path length": "mean_path_length_standard_error",
    "standard error of mean scatterings": "mean_scatterings_standard_error",
    "standard error of mean free path": "mean_free_path_standard_error",
    "ended on no wall": "ended_on_no_wall",
    "not counted in any bin": "unbinned",
}
WALL_LINES = ("output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0",
              "wall y = Ly")

# Media of the comparisons, as keyword arguments of photonsim.
MEDIA = {
    "defaults": {},
    "slanted non-cubic": {"scatterers": 1500, "radius": 1.75, "cavity": (60.0, 80.0, 120.0),
                          "direction": (0.3, -0.2, 0.9)},
    "empty": {"scatterers": 0, "cavity": (50.0, 70.0, 100.0), "direction": (0.25, 0.1, 1.0)},
    "philox": {"scatterers": 2500, "radius": 2.0, "cavity": (80.0, 80.0, 90.0), "direction": (0.6, 0.0, 0.8),
               "generator": "philox", "seed": 2**64 - 1},
}
# Runs with a scattering limit that traps some of their paths. 5000 spheres
# of radius 2.5 in 40^3 give n R^3 = 1.22, above the void percolation
# threshold (about 0.83); with a limit of 1 every path that meets a sphere is trapped.
LIMITED = {
    "dense, limit 2000": {"scatterers": 5000, "radius": 2.5, "cavity": (40.0, 40.0, 40.0), "max_scatterings": 2000},
    "slanted, limit 1": {**MEDIA["slanted non-cubic"], "max_scatterings": 1},
}


# Walls that reflect: a column with mirror side walls and a half-silvered
# output, and a slanted box with every coefficient between 0 and 1.
REFLECTING = {
    "mirror column": {"scatterers": 800, "radius": 2.5, "cavity": (20.0, 20.0, 200.0), "wall_reflection": 1.0,
                      "output_reflection": 0.5},
    "slanted grey walls": {**MEDIA["slanted non-cubic"], "wall_reflection": 0.7, "output_reflection": 0.2},
}


def batch_options(scatterers=4000, radius=2.5, cavity=(100.0, 100.0, 100.0), direction=(0.0, 0.0, 1.0),
                  generator="lcg", seed=None, max_scatterings=None, wall_reflection=0.0, output_reflection=0.0,
                  source=None, entry=None, beam_radius=None, absorption=None, sphere_reflectivity=None):
    """The batch runner's options for photonsim's keywords; repr() gives the
    shortest text of a double, which converts back to it."""
    values = {"--scatterers": scatterers, "--radius": radius, "--lx": cavity[0], "--ly": cavity[1],
              "--l": cavity[2], "--xd": direction[0], "--yd": direction[1], "--zd": direction[2],
              "--generator": generator, "--wall-reflection": wall_reflection,
              "--output-reflection": output_reflection}
    optional = {"--seed": seed, "--max-scatterings": max_scatterings, "--source": source,
                "--beam-radius": beam_radius, "--absorption": absorption,
                "--sphere-reflectivity": sphere_reflectivity}
    values.update({option: value for option, value in optional.items() if value is not None})
    if entry is not None:
        values["--entry"] = ",".join("" if x is None else repr(x) for x in entry)
    options = []
    for option, value in values.items():
        options += [option, value if isinstance(value, str) else repr(value)]
    return options


def run_batch(*arguments):
    if not BATCH:
        pytest.fail("PHOTONSIM_BATCH must name the photonsim-batch executable")
    return subprocess.run([BATCH, *arguments], capture_output=True, text=True, check=False)


def batch_reason(*arguments):
    """The text after the option and value names in the batch runner's
    message for bad input: its reason."""
    finished = run_batch("--paths", "1", *arguments)
    assert finished.returncode == 2, finished.stderr
    return finished.stderr.strip().rsplit(": ", 1)[1]


def read_per_path(path):
    with open(path, newline="") as rows:
        records = list(csv.DictReader(rows))
    return {
        "path": np.array([int(r["path"]) for r in records], dtype=np.int64),
        "length": np.array([float(r["length"]) for r in records]),
        "scatterings": np.array([int(r["scatterings"]) for r in records]),
        "end": np.array([[float(r["x"]), float(r["y"]), float(r["z"])] for r in records]).reshape(-1, 3),
        "direction": np.array([[float(r["dx"]), float(r["dy"]), float(r["dz"])] for r in records]).reshape(-1, 3),
        "walls": np.array([[name in r["walls"].split("+") for name in WALL_NAMES] for r in records],
                          dtype=bool).reshape(-1, 6),
        "trapped": np.array([r["outcome"] == "trapped" for r in records], dtype=bool),
        **{share: np.array([float(r[share]) for r in records])
           for share in ("transmitted", "reflected", "lost", "absorbed")},
    }


def read_exits(path):
    with open(path, newline="") as rows:
        records = list(csv.DictReader(rows))
    faces = ("output", "incident", "x0", "xL", "y0", "yL", "none")
    return {
        "exit_path": np.array([int(r["path"]) for r in records], dtype=np.int64),
        "exit_face": np.array([faces.index(r["face"]) for r in records], dtype=np.int32),
        "exit_point": np.array([[float(r["x"]), float(r["y"]), float(r["z"])] for r in records]).reshape(-1, 3),
        "exit_direction": np.array([[float(r["dx"]), float(r["dy"]), float(r["dz"])]
                                    for r in records]).reshape(-1, 3),
        "exit_length": np.array([float(r["length"]) for r in records]),
        "exit_share": np.array([float(r["share"]) for r in records]),
        "exit_scatterings": np.array([int(r["scatterings"]) for r in records], dtype=np.int32),
    }


def read_histogram(path):
    with open(path, newline="") as rows:
        records = list(csv.DictReader(rows))
    edges = [float(r["from"]) for r in records] + [float(records[-1]["to"])]
    faces = {f"{face}_histogram": np.array([float(r[face]) for r in records])
             for face in ("transmitted", "reflected", "sides")}
    return {"histogram": np.array([float(r["count"]) for r in records]), **faces, "bin_edges": np.array(edges),
            "upper_bounds": np.array([float(r["to"]) for r in records])}


def read_summary(text):
    lines = dict(line.split(": ", 1) for line in text.splitlines())
    summary = {key: float(lines[line]) for line, key in {**SUMMARY_LINES, **SHARE_LINES}.items()}
    summary["ended_on_wall"] = [int(lines["ended on " + wall]) for wall in WALL_LINES]
    return summary


def batch_results(folder, *options):
    """The batch runner's per-path rows, exits, histogram and summary, its files written in `folder`."""
    per_path, histogram, exits = folder / "paths.csv", folder / "histogram.csv", folder / "exits.csv"
    finished = run_batch(*options, "--per-path", str(per_path), "--histogram", str(histogram), "--exits", str(exits))
    assert finished.returncode == 0, finished.stderr
    return {**read_per_path(per_path), **read_histogram(histogram), **read_exits(exits),
            "summary": read_summary(finished.stdout)}


@pytest.fixture(scope="session")
def batch_reference(tmp_path_factory):
    """batch_reference(name, paths): the batch runner's per-path rows,
    histogram and summary for a medium of MEDIA or a run of LIMITED, each
    run once a session."""
    made = {}

    def reference(name, paths):
        key = (name, paths)
        if key not in made:
            made[key] = batch_results(tmp_path_factory.mktemp("batch"), "--paths", str(paths),
                                      *batch_options(**{**MEDIA, **LIMITED, **REFLECTING}[name]))
        return made[key]

    return reference


def same_bits(a, b):
    """Equal arrays of the same shape, NaN equal to NaN, 0.0 apart from -0.0."""
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.tobytes() == b.astype(a.dtype).tobytes()


def summary_lines(text):
    """The batch runner's summary as a dict of the texts after "name: "."""
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)
