"""photonsim-batch's HDF5 file against its own CSV files, and its files when
a run is stopped, killed or cannot write."""
import os
import re
import resource
import signal
import subprocess
import time

import h5py
import numpy as np
import pytest

from conftest import (BATCH, RUN_DEADLINE, SLOWER_BUILD, STOP_DEADLINE, ended_within, exit_columns, per_path_columns, read_csv, run_batch,
                      same_bits, summary_lines)

# Walls that reflect, so that paths have several exits and shares between 0 and 1.
MIRRORS = ["--wall-reflection", "0.6", "--output-reflection", "0.3"]
SHARES = ("transmitted", "reflected", "lost")
DENSE = ["--scatterers", "20000", "--radius", "3", "--lx", "60", "--ly", "60", "--l", "60"]


def csv_run(tmp_path, *arguments):
    files = {name: tmp_path / f"{name}.csv" for name in ("per_path", "exits", "histogram")}
    run = run_batch(*arguments, "--per-path", files["per_path"], "--exits", files["exits"], "--histogram",
                    files["histogram"], "--hdf5", tmp_path / "run.h5")
    assert run.returncode == 0, run.stderr
    return run, files


@pytest.mark.parametrize("arguments", [
    ["--paths", "3000", "--threads", "2"] + MIRRORS,
    ["--paths", "1500", "--generator", "philox", "--seed", "7", "--xd", "0.3", "--yd", "-0.2", "--zd", "0.9",
     "--lx", "70", "--search", "brute"],
    # Trapped paths, and more rows than one chunk of the file.
    ["--paths", "9000", "--max-scatterings", "300"] + DENSE,
])
def test_file_holds_the_csv_values_bit_for_bit(tmp_path, arguments):
    run, files = csv_run(tmp_path, *arguments)
    with h5py.File(tmp_path / "run.h5", "r") as f:
        assert f.attrs["status"] == "complete"
        expected = per_path_columns(read_csv(files["per_path"]))
        # The shares and the exits only where walls reflect: else they repeat the table.
        walls_reflect = "--wall-reflection" in arguments
        for name, column in expected.items():
            if name in SHARES and not walls_reflect:
                assert name not in f["paths"]
            else:
                assert same_bits(f["paths"][name][()], column), name
        if walls_reflect:
            for name, column in exit_columns(read_csv(files["exits"])).items():
                assert same_bits(f["exits"][name][()], column), name
        else:
            assert "exits" not in f
        histogram = read_csv(files["histogram"])
        edges = [float(row["from"]) for row in histogram] + [float(histogram[-1]["to"])]
        assert same_bits(f["histogram/bin_edges"][()], edges)
        for name, field in (("total", "count"), ("transmitted", "transmitted"), ("reflected", "reflected"),
                            ("sides", "sides")):
            assert same_bits(f["histogram"][name][()], [float(row[field]) for row in histogram]), name
        # Every figure the summary prints, and the same standard errors.
        printed = summary_lines(run.stdout)
        figures = f["summary"].attrs
        for line, name in (("paths", "paths"), ("trapped paths", "trapped"),
                           ("mean path length", "mean_path_length"),
                           ("standard error of mean path length", "mean_path_length_standard_error"),
                           ("standard error of mean free path", "mean_free_path_standard_error"),
                           ("mean transmitted share over all paths", "mean_transmitted_share"),
                           ("standard error of mean lost share", "mean_lost_share_standard_error"),
                           ("ended on no wall", "ended_on_no_wall")):
            assert float(printed[line]) == figures[name], line
        assert figures["stopped_by"] == f"--paths ({len(expected['path'])} paths)"


def test_attributes_say_how_to_make_the_file_again(tmp_path):
    arguments = ["--paths", "1200", "--scatterers", "900", "--radius", "1.5", "--lx", "80", "--ly", "90", "--l", "70",
                 "--xd", "0.6", "--yd", "0", "--zd", "0.8", "--generator", "philox", "--seed", "18446744073709551615",
                 "--first-path", "40", "--max-scatterings", "5000"] + MIRRORS
    run = run_batch(*arguments, "--hdf5", tmp_path / "run.h5")
    assert run.returncode == 0, run.stderr
    with h5py.File(tmp_path / "run.h5", "r") as f:
        attributes = dict(f.attrs)
    assert attributes["command_line"] == " ".join([BATCH] + arguments + ["--hdf5", str(tmp_path / "run.h5")])
    expected = {"program": "photonsim-batch", "scatterers": 900, "radius": 1.5, "lx": 80.0, "ly": 90.0, "l": 70.0,
                "wall_reflection": 0.6, "output_reflection": 0.3, "first_path": 40, "most_paths": 1200,
                "max_scatterings": 5000, "generator": "philox", "seed": 2**64 - 1, "search": "grid", "until": ""}
    for name, value in expected.items():
        assert attributes[name] == value, name
    assert list(attributes["direction"]) == [0.6, 0.0, 0.8]
    assert attributes["version"]
    # Run again from the file alone: the same paths.
    again = run_batch(*attributes["command_line"].split()[1:-2], "--hdf5", tmp_path / "again.h5")
    assert again.returncode == 0
    with h5py.File(tmp_path / "run.h5", "r") as first, h5py.File(tmp_path / "again.h5", "r") as second:
        assert same_bits(first["paths/length"][()], second["paths/length"][()])


def test_until_stops_the_file_and_the_csv_at_the_same_checked_path(tmp_path):
    run, files = csv_run(tmp_path, "--paths", "1000000", "--until", "length:2%", "--until", "transmitted:0.01",
                         *MIRRORS)
    printed = summary_lines(run.stdout)
    paths = int(printed["paths"])
    assert paths % 1024 == 0 and 1024 < paths < 1000000
    assert printed["stopped by"] == f"the precision targets, all met after {paths} paths"
    assert printed["precision target length:2%"].endswith(", met")
    with h5py.File(tmp_path / "run.h5", "r") as f:
        assert f["paths/path"].shape == (paths,)
        assert f.attrs["until"] == "length:2% transmitted:0.01"
        assert f["summary"].attrs["stopped_by"] == printed["stopped by"]
        assert f["summary"].attrs["mean_path_length_standard_error"] <= 0.02 * f["summary"].attrs["mean_path_length"]
    assert len(read_csv(files["per_path"])) == paths


@pytest.fixture
def long_run(tmp_path):
    """A run far longer than the test, once it has written some rows; killed
    at the end of the test if the test left it running."""
    process = subprocess.Popen([BATCH, "--paths", "100000000", "--threads", "2", "--per-path",
                                tmp_path / "rows.csv", "--hdf5", tmp_path / "run.h5"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + RUN_DEADLINE
        while not (tmp_path / "rows.csv").exists() or os.path.getsize(tmp_path / "rows.csv") < 2_000_000:
            assert time.monotonic() < deadline and process.poll() is None
            time.sleep(0.05)
        yield process
    finally:
        if process.poll() is None:
            process.kill()
        process.communicate()


def whole_rows(path):
    text = open(path).read()
    assert text.endswith("\n")
    rows = read_csv(path)
    assert all(None not in row.values() and None not in row for row in rows)
    return rows


@pytest.mark.parametrize("stop", [signal.SIGTERM, signal.SIGINT])
def test_a_stopped_run_ends_its_files_at_a_whole_path_and_says_so(tmp_path, long_run, stop):
    process = long_run
    process.send_signal(stop)
    name = signal.Signals(stop).name
    out, err = ended_within(process, STOP_DEADLINE, f"photonsim-batch after {name}")
    assert process.returncode == 128 + stop
    rows = whole_rows(tmp_path / "rows.csv")
    paths = len(rows)
    assert f"stopped by {name} after {paths} paths: the files hold paths 0 to {paths - 1}" in err
    assert summary_lines(out)["paths"] == str(paths)
    with h5py.File(tmp_path / "run.h5", "r") as f:
        assert f.attrs["status"] == "stopped"
        assert f.attrs["status_detail"] == f"stopped by {name}, after {paths} paths"
        assert same_bits(f["paths/length"][()], per_path_columns(rows)["length"])
    assert sorted(os.listdir(tmp_path)) == ["rows.csv", "run.h5"]


def test_a_killed_run_leaves_whole_rows_but_the_last_and_no_file_that_passes_for_finished(tmp_path, long_run):
    long_run.kill()
    long_run.wait(timeout=60)
    # The kernel lets a kill cut a write short, so the last row may be cut;
    # every row before it is whole, in path order.
    text = (tmp_path / "rows.csv").read_text()
    whole, _, cut = text.rpartition("\n")
    (tmp_path / "whole.csv").write_text(whole + "\n")
    rows = whole_rows(tmp_path / "whole.csv")
    assert [int(row["path"]) for row in rows] == list(range(len(rows)))
    assert cut.count(",") <= text.split("\n", 1)[0].count(",")
    assert not (tmp_path / "run.h5").exists()
    [partial] = [name for name in os.listdir(tmp_path) if name.startswith("run.h5.partial-")]


def limit_file_size():
    # A write past the limit fails with EFBIG instead of ending the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1_000_000, 1_000_000))


def test_a_full_device_is_a_run_failure_before_any_path(tmp_path):
    run = run_batch("--paths", "30000", "--hdf5", "/dev/full")
    assert run.returncode == 1
    assert run.stderr == ("photonsim-batch: cannot write '/dev/full': No space left on device; no HDF5 file was "
                          "written\n")
    assert run.stdout == ""


def test_a_write_that_fails_part_way_ends_the_run_and_leaves_no_file(tmp_path):
    run = run_batch("--paths", "30000", *MIRRORS, "--hdf5", tmp_path / "run.h5", preexec_fn=limit_file_size)
    assert run.returncode == 1
    assert run.stderr.endswith(f"photonsim-batch: cannot write '{tmp_path / 'run.h5'}': File too large; no HDF5 file "
                               "was written\n")
    # The run ends at the path whose rows could not be written.
    assert 0 < int(summary_lines(run.stdout)["paths"]) < 30000
    assert os.listdir(tmp_path) == []


def test_a_destination_that_cannot_be_created_is_refused_before_tracing(tmp_path):
    run = run_batch("--paths", "10", "--hdf5", tmp_path / "missing" / "run.h5")
    assert run.returncode == 2
    assert run.stderr == f"photonsim-batch: cannot write '{tmp_path / 'missing' / 'run.h5'}': No such file or directory\n"
    clash = run_batch("--paths", "10", "--hdf5", tmp_path / "x", "--per-path", tmp_path / "x")
    assert clash.returncode == 2 and "name the same destination" in clash.stderr


def test_progress_shows_each_targets_error_beside_it(tmp_path):
    # The progress line is drawn only on a terminal: `script` gives the run one.
    # Paths enough for several lines, far fewer in the slower sanitizer build.
    command = f"{BATCH} --paths {400000 // SLOWER_BUILD} --threads 2 --until length:0.3% --until transmitted:0.0008"
    shown = subprocess.run(["script", "-qec", command, "/dev/null"], capture_output=True, text=True, timeout=300)
    assert shown.returncode == 0
    lines = shown.stdout.replace("\r", "\n").splitlines()
    progress = [line for line in lines if "paths/s" in line]
    assert progress
    assert all(re.search(r"length ±([0-9.e-]+%|\?) \(0\.3%\), transmitted ±([0-9.e-]+|\?) \(0\.0008\)", line)
               for line in progress), progress


def test_a_run_that_absorbs_holds_its_absorbed_shares_and_the_exits_scatterings(tmp_path):
    run, files = csv_run(tmp_path, "--paths", "800", "--scatterers", "600", "--radius", "3", "--source", "disc",
                         "--beam-radius", "20", "--entry", "40,55", "--absorption", "0.004", "--sphere-reflectivity",
                         "0.85")
    with h5py.File(tmp_path / "run.h5", "r") as f:
        rows = read_csv(files["per_path"])
        assert same_bits(f["paths/absorbed"][()], [float(row["absorbed"]) for row in rows])
        exits = read_csv(files["exits"])
        assert same_bits(f["exits/scatterings"][()], [int(row["scatterings"]) for row in exits])
        assert same_bits(f["exits/share"][()], [float(row["share"]) for row in exits])
        printed = summary_lines(run.stdout)
        assert float(printed["mean absorbed share over all paths"]) == f["summary"].attrs["mean_absorbed_share"]
        assert f.attrs["source"] == "disc"
        assert list(f.attrs["entry"]) == [40.0, 55.0]
        assert (f.attrs["beam_radius"], f.attrs["absorption"], f.attrs["sphere_reflectivity"]) == (20, 0.004, 0.85)
        toml = f.attrs["parameters_toml"]
        for line in ('source = "disc"', "entry_x = 40.0", "entry_y = 55.0", "beam_radius = 20.0",
                     "absorption = 0.004", "sphere_reflectivity = 0.85"):
            assert line in toml.splitlines(), line
