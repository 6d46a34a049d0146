"""--sweep in both runners: each point against the separate run of its value,
the table against the separate runs' summaries, the refusals, and a stop."""
import os
import resource
import signal
import subprocess
import time

import h5py
import pytest

from conftest import (BATCH, MPI, STOP_DEADLINE, assert_same_run_files, assert_same_runs, ended_within, read_csv,
                      run_batch, run_mpi)

MIRRORS = ["--wall-reflection", "0.6", "--output-reflection", "0.3"]
TABLE_MEANS = ("mean_path_length", "mean_scatterings", "mean_free_path", "mean_transmitted_share",
               "mean_reflected_share", "mean_lost_share")


def assert_group_is_run_file(group, expected_path):
    with h5py.File(expected_path, "r") as reference:
        assert_same_runs(group, reference)


# Each point's separate run, the swept option first, its options worked out
# here: with density held, N V_point / V spheres of 800 in the default
# 100 x 100 x 100 box.
@pytest.mark.parametrize("sweep,separate_runs", [
    (["--scatterers", "800", "--sweep", "l=50,100,250"],
     [["--l", "50", "--scatterers", "800"], ["--l", "100", "--scatterers", "800"],
      ["--l", "250", "--scatterers", "800"]]),
    (["--scatterers", "800", "--sweep", "lx=50:150:3", "--hold", "density"],
     [["--lx", "50", "--scatterers", "400"], ["--lx", "100", "--scatterers", "800"],
      ["--lx", "150", "--scatterers", "1200"]]),
    (["--sweep", "scatterers=100:900:3:log"], [["--scatterers", "100"], ["--scatterers", "300"],
                                                ["--scatterers", "900"]]),
])
def test_each_point_is_the_separate_run_of_its_value_bit_for_bit(tmp_path, sweep, separate_runs):
    common = MIRRORS + ["--paths", "1500", "--threads", "2", "--until", "length:3%"]
    run = run_batch(*common, *sweep, "--hdf5", tmp_path / "sweep.h5", "--sweep-table", tmp_path / "table.csv")
    assert run.returncode == 0, run.stderr
    rows = read_csv(tmp_path / "table.csv")
    assert len(rows) == len(separate_runs)
    with h5py.File(tmp_path / "sweep.h5", "r") as swept:
        assert swept.attrs["status"] == "complete"
        assert sorted(swept) == ["point_0", "point_1", "point_2", "sweep"]
        for point, (arguments, row) in enumerate(zip(separate_runs, rows)):
            separate = tmp_path / f"separate_{point}.h5"
            alone = run_batch(*common, *arguments, "--hdf5", separate)
            assert alone.returncode == 0, alone.stderr
            assert_group_is_run_file(swept[f"point_{point}"], separate)
            with h5py.File(separate, "r") as reference:
                figures = reference["summary"].attrs
                assert int(row["scatterers"]) == reference.attrs["scatterers"]
                assert int(row["paths"]) == figures["paths"]
                assert float(row["trapped_share"]) == figures["trapped_share"]
                for mean in TABLE_MEANS:
                    for name in (mean, mean + "_standard_error"):
                        assert float(row[name]) == figures[name] and swept["sweep"][name][point] == figures[name]
            assert row["value"] == arguments[1]
            assert run.stdout.splitlines()[point].startswith(f"{arguments[0][2:]} = {arguments[1]}")
        assert [float(row["value"]) for row in rows] == list(swept.attrs["sweep_values"])


def test_the_table_gives_the_density_and_the_dilute_mean_free_path(tmp_path):
    run = run_batch("--paths", "50", "--radius", "2", "--sweep", "scatterers=0,1000", "--sweep-table", "-")
    assert run.returncode == 0, run.stderr
    rows = [line.split(",") for line in run.stdout.splitlines()]
    assert rows[0][:4] == ["value", "scatterers", "n_r3", "dilute_mean_free_path"]
    n = 1000 / (100.0 * 100.0 * 100.0)
    assert rows[1][:4] == ["0", "0", "0", ""]
    assert rows[2][:3] == ["1000", "1000", "0.0080000000000000002"]
    assert float(rows[2][3]) == pytest.approx(1 / (n * 3.141592653589793 * 4), rel=1e-15)
    assert "l = " not in run.stderr and "scatterers = 1000: 50 paths, mean path length" in run.stderr


@pytest.mark.skipif(not MPI, reason="photonsim-mpi is not built")
def test_photonsim_mpi_on_two_ranks_writes_photonsim_batchs_files(tmp_path):
    arguments = MIRRORS + ["--scatterers", "800", "--paths", "4000", "--threads", "1", "--sweep", "l=40:160:3", "--hold", "density"]
    batch = run_batch(*arguments, "--hdf5", tmp_path / "batch.h5", "--sweep-table", tmp_path / "batch.csv")
    assert batch.returncode == 0, batch.stderr
    mpi = run_mpi(2, *arguments, "--hdf5", tmp_path / "mpi.h5", "--sweep-table", tmp_path / "mpi.csv")
    assert mpi.returncode == 0, mpi.stderr
    assert mpi.stdout == batch.stdout
    assert open(tmp_path / "mpi.csv").read() == open(tmp_path / "batch.csv").read()
    assert_same_run_files(tmp_path / "mpi.h5", tmp_path / "batch.h5")
    with h5py.File(tmp_path / "mpi.h5", "r") as f:
        assert f.attrs["program"] == "photonsim-mpi" and f["point_2"].attrs["program"] == "photonsim-mpi"


@pytest.mark.parametrize("arguments,message", [
    (["--sweep", "depth=1,2"], "--sweep: 'depth' is not a parameter a sweep can vary: one of scatterers, radius"),
    (["--sweep", "l="], "--sweep: 'l=' gives no values"),
    (["--sweep", "l=50,abc"], "--sweep: 'abc' is not a number"),
    (["--sweep", "l=1:2:0"], "--sweep: '0' is not a count of values from 1 to 10000"),
    (["--sweep", "l=-1:800:6:log"], "a geometric range needs FROM and TO of one sign, neither of them 0"),
    (["--sweep", "l=0:800:6:log"], "a geometric range needs FROM and TO of one sign"),
    (["--sweep", "l=50,-5"], "--sweep: l = -5: a cavity size must be finite and greater than 0"),
    (["--sweep", "wall_reflection=0:2:3"], "--sweep: wall_reflection = 2: a reflection coefficient must be from 0 to 1"),
    (["--sweep", "scatterers=1.5,2"], "--sweep: scatterers = 1.5: '1.5' is not a valid integer value"),
    (["--sweep", "zd=1,0"], "--sweep: zd = 0: --xd 0.00000 --yd 0.00000 --zd 0: "),
    (["--sweep", "l=100,30000", "--hold", "density"],
     "--sweep: l = 30000: --hold density gives 1200000 spheres: the number of scatterers must be from 0 to 1000000"),
    (["--sweep", "l=50,100", "--l", "80"], "--sweep and --l cannot both be given: the sweep gives l its values"),
    (["--sweep", "radius=1,2", "--hold", "density"], "--hold density: sweeping radius leaves no density to hold"),
    (["--sweep", "scatterers=1,2", "--hold", "density"], "--hold density: sweeping scatterers leaves no density"),
    (["--hold", "density"], "--hold needs --sweep"),
    (["--sweep", "l=1,2", "--hold", "volume"], "--hold: 'volume' is not density"),
    (["--sweep-table", "t.csv"], "--sweep-table needs --sweep"),
    (["--sweep", "l=1,2", "--per-path", "p.csv"], "--per-path cannot go with --sweep"),
    (["--sweep", "l=1,2", "--hdf5", "same", "--sweep-table", "same"], "name the same destination: same"),
])
def test_bad_input_is_refused_with_status_2_naming_it(tmp_path, arguments, message):
    refused = run_batch("--paths", "10", *arguments, cwd=tmp_path)
    assert refused.returncode == 2, refused.stderr
    assert refused.stderr.startswith("photonsim-batch: ") and message in refused.stderr, refused.stderr
    assert refused.stdout == "" and os.listdir(tmp_path) == []


def test_a_signal_stops_the_sweep_at_a_whole_path_and_the_files_say_so(tmp_path):
    # Without spheres every path has length L, so the first point meets its
    # target at the first check; the second never does.
    command = [BATCH, "--paths", "100000000", "--threads", "2", "--generator", "philox", "--until",
               "scatterings:1e-9", "--sweep", "radius=0,2.5,3", "--hdf5", tmp_path / "sweep.h5", "--sweep-table",
               tmp_path / "table.csv"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 60
        while "radius = 0:" not in (line := process.stdout.readline()):
            assert line and time.monotonic() < deadline
        time.sleep(0.5)
        process.send_signal(signal.SIGTERM)
        out, err = ended_within(process, STOP_DEADLINE, "photonsim-batch's sweep after SIGTERM")
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == 128 + signal.SIGTERM, err
    rows = read_csv(tmp_path / "table.csv")
    assert [row["value"] for row in rows] == ["0", "2.5"]
    with h5py.File(tmp_path / "sweep.h5", "r") as f:
        assert sorted(f) == ["point_0", "point_1", "sweep"]
        assert f.attrs["status"] == "stopped"
        stopped = int(rows[1]["paths"])
        assert f.attrs["status_detail"] == f"stopped by SIGTERM at point 2 of 3, radius = 2.5, after {stopped} paths"
        assert f["point_0"].attrs["status"] == "complete" and f["point_1"].attrs["status"] == "stopped"
        assert len(f["point_1/paths/length"]) == stopped == f["point_1/summary"].attrs["paths"]
        assert list(f["sweep/paths"]) == [1024, stopped]
    assert err.endswith(f"photonsim-batch: stopped by SIGTERM at point 2 of 3, radius = 2.5, after {stopped} paths: "
                        "the files hold the points before it and its paths\n")


def limit_file_size():
    # A write past the limit fails with EFBIG instead of ending the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1_000_000, 1_000_000))


def test_a_write_that_fails_in_a_point_ends_the_sweep_and_leaves_no_file(tmp_path):
    # Some 6 MB a point: the first passes the limit.
    name = tmp_path / "sweep.h5"
    run = run_batch("--paths", "20000", *MIRRORS, "--sweep", "l=100,200", "--hdf5", name, preexec_fn=limit_file_size)
    assert run.returncode == 1, run.stderr
    assert run.stderr == (f"photonsim-batch: point 1 of 2, l = 100: cannot write '{name}': File too large; no HDF5 file "
                          "was written\n")
    assert run.stdout.startswith("l = 100: ") and len(run.stdout.splitlines()) == 1
    assert os.listdir(tmp_path) == []
