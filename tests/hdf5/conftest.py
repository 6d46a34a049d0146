"""The runners as a user runs them, and their files read back: the CSV with
float(), which gives every double back exactly, and the HDF5 file with h5py."""
import csv
import os
import signal
import subprocess

import h5py
import numpy as np
import pytest

BATCH = os.environ.get("PHOTONSIM_BATCH", "")
MPI = os.environ.get("PHOTONSIM_MPI", "")
MPIEXEC = os.environ.get("MPIEXEC", "")
# A run here takes seconds at most (some ten times as long in the sanitizer
# build), and a runner ends within a second of its stop signal: one still
# going after these, on a machine however busy, has hung, on blocks never
# merged or a stop never seen.
SLOWER_BUILD = int(os.environ.get("PHOTONSIM_SLOWER_BUILD", "1"))
RUN_DEADLINE = 60 * SLOWER_BUILD
STOP_DEADLINE = 20 * SLOWER_BUILD
# Options of mpirun that let it run anywhere the tests run: as root, more
# ranks than cores, shared memory only. OpenMPI's own allocations at exit
# read as leaks to AddressSanitizer, which would fail every rank of the
# sanitized build: the ranks skip the leak check, as in the C++ tests.
# mpirun's own timeout is only for a run that outlives its deadline here.
MPIRUN_OPTIONS = ["-q", "--timeout", str(2 * RUN_DEADLINE), "--oversubscribe", "--mca", "pml", "ob1", "--mca", "btl",
                  "self,vader", "--mca", "btl_vader_single_copy_mechanism", "none", "-x", "ASAN_OPTIONS=detect_leaks=0"
                  ] + (["--allow-run-as-root"] if os.geteuid() == 0 else [])
WALL_NAMES = ("output", "incident", "x0", "xL", "y0", "yL")
OUTCOMES = {"wall": 0, "trapped": 1, "cutoff": 2}
FACES = WALL_NAMES + ("none",)


def hung(process, seconds, what):
    """Ends `process` and the tests, saying that `what` hung: the tests after
    it would hang as well."""
    end(process)
    pytest.exit(f"{what} did not end within {seconds} s", returncode=1)


def ended_within(process, seconds, what):
    """The output of `process` once it ends; still going after `seconds`, it
    has hung."""
    try:
        return process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        hung(process, seconds, what)


def end(process):
    """SIGTERM, then SIGKILL five seconds later, to `process` and to its group
    when it leads one (mpirun passes SIGTERM on to its ranks)."""
    for stop in (signal.SIGTERM, signal.SIGKILL):
        try:
            if os.getpgid(process.pid) == process.pid:
                os.killpg(process.pid, stop)
            else:
                process.send_signal(stop)
        except ProcessLookupError:
            pass
        try:
            process.communicate(timeout=5)
            return
        except subprocess.TimeoutExpired:
            continue


def run_within(command, what):
    """`command` in a process group of its own, run to its end within
    RUN_DEADLINE s; its status, stdout and stderr."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    out, err = ended_within(process, RUN_DEADLINE, f"{what}: {' '.join(map(str, command))}")
    return subprocess.CompletedProcess(command, process.returncode, out, err)


def run_batch(*arguments, **popen):
    """photonsim-batch with `arguments`; its status, stdout and stderr."""
    return subprocess.run([BATCH, *map(str, arguments)], capture_output=True, text=True, timeout=300, **popen)


def run_mpi(ranks, *arguments):
    """photonsim-mpi on `ranks` ranks."""
    command = [MPIEXEC, *MPIRUN_OPTIONS, "-n", str(ranks), MPI, *map(str, arguments)]
    return run_within(command, f"photonsim-mpi on {ranks} ranks")


def read_csv(path):
    with open(path, newline="") as rows:
        return list(csv.DictReader(rows))


def summary_lines(text):
    """The summary's "name: value" lines as a dict of texts."""
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


def per_path_columns(rows):
    """The per-path CSV as the HDF5 file's columns hold it."""
    floats = lambda name: np.array([float(row[name]) for row in rows])
    walls = [sum(1 << WALL_NAMES.index(name) for name in row["walls"].split("+") if name) for row in rows]
    return {
        "path": np.array([int(row["path"]) for row in rows], dtype=np.int64),
        "length": floats("length"),
        "scatterings": np.array([int(row["scatterings"]) for row in rows], dtype=np.int32),
        "end": np.column_stack([floats("x"), floats("y"), floats("z")]),
        "direction": np.column_stack([floats("dx"), floats("dy"), floats("dz")]),
        "walls": np.array(walls, dtype=np.uint8),
        "outcome": np.array([OUTCOMES[row["outcome"]] for row in rows], dtype=np.int8),
        "transmitted": floats("transmitted"),
        "reflected": floats("reflected"),
        "lost": floats("lost"),
    }


def exit_columns(rows):
    floats = lambda name: np.array([float(row[name]) for row in rows])
    return {
        "path": np.array([int(row["path"]) for row in rows], dtype=np.int64),
        "face": np.array([FACES.index(row["face"]) for row in rows], dtype=np.int8),
        "point": np.column_stack([floats("x"), floats("y"), floats("z")]),
        "direction": np.column_stack([floats("dx"), floats("dy"), floats("dz")]),
        "length": floats("length"),
        "share": floats("share"),
    }


def same_bits(a, b):
    """Equal arrays of the same shape, NaN equal to NaN, 0.0 apart from -0.0."""
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.tobytes() == b.astype(a.dtype).tobytes()


# Attributes that name the program or time the run: all others must agree.
OWN_ATTRIBUTES = {"program", "command_line", "elapsed_seconds", "paths_per_second"}


def datasets(f):
    found = {}
    f.visititems(lambda name, item: found.update({name: item[()]}) if isinstance(item, h5py.Dataset) else None)
    return found


def attributes(f):
    found = {"/": dict(f.attrs)}
    f.visititems(lambda name, item: found.update({name: dict(item.attrs)}))
    return found


def assert_same_runs(found, expected, own=OWN_ATTRIBUTES):
    """Two runs' files or groups: every dataset bit for bit and every attribute but `own` equal."""
    expected_datasets, found_datasets = datasets(expected), datasets(found)
    assert sorted(found_datasets) == sorted(expected_datasets)
    for name, values in expected_datasets.items():
        assert found_datasets[name].dtype == values.dtype and same_bits(found_datasets[name], values), name
    expected_attributes, found_attributes = attributes(expected), attributes(found)
    assert sorted(found_attributes) == sorted(expected_attributes)
    for group, named in expected_attributes.items():
        assert sorted(found_attributes[group]) == sorted(named), group
        for name in set(named) - own:
            assert str(found_attributes[group][name]) == str(named[name]), (group, name)


def assert_same_run_files(found_path, expected_path, own=OWN_ATTRIBUTES):
    with h5py.File(expected_path, "r") as expected, h5py.File(found_path, "r") as found:
        assert_same_runs(found, expected, own)
