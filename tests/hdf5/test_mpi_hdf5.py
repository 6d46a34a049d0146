"""photonsim-mpi's HDF5 file against photonsim-batch's, and its files when a
run cannot write, is stopped, or loses a rank."""
import os
import signal
import subprocess
import time

import h5py
import pytest

from conftest import (MPI, MPIEXEC, MPIRUN_OPTIONS, RUN_DEADLINE, STOP_DEADLINE, assert_same_run_files, ended_within,
                      hung, read_csv, run_batch, run_mpi)

SPARSE = ["--scatterers", "500", "--radius", "4"]
MIRRORS = ["--wall-reflection", "0.6", "--output-reflection", "0.3"]


@pytest.mark.parametrize("ranks,threads,arguments", [
    (1, 1, ["--paths", "3000"] + MIRRORS),
    (2, 3, ["--paths", "7000", "--first-path", "77"] + MIRRORS),
    (3, 1, ["--paths", "9000", "--max-scatterings", "40"] + SPARSE),
    # Stops inside a block of 3072 paths.
    (3, 3, ["--paths", "200000", "--until", "length:1%", "--until", "transmitted:0.005"] + SPARSE),
    (2, 1, ["--paths", "200000", "--until", "reflected:0.8%"] + MIRRORS),
    # Light drawn from each path's generator, and absorbed.
    (3, 2, ["--paths", "6000", "--source", "lambertian", "--absorption", "0.01", "--sphere-reflectivity", "0.9",
            "--until", "absorbed:1%"] + SPARSE),
])
def test_file_holds_photonsim_batchs_datasets_bit_for_bit(tmp_path, ranks, threads, arguments):
    batch = run_batch(*arguments, "--threads", threads, "--hdf5", tmp_path / "batch.h5")
    assert batch.returncode == 0, batch.stderr
    mpi = run_mpi(ranks, *arguments, "--threads", threads, "--hdf5", tmp_path / "mpi.h5")
    assert mpi.returncode == 0, mpi.stderr
    assert_same_run_files(tmp_path / "mpi.h5", tmp_path / "batch.h5")
    with h5py.File(tmp_path / "mpi.h5", "r") as f:
        assert f.attrs["program"] == "photonsim-mpi"
        assert f.attrs["threads"] == threads
        command = [MPI, *arguments, "--threads", str(threads), "--hdf5", str(tmp_path / "mpi.h5")]
        assert f.attrs["command_line"] == " ".join(command)


# A write failure part way through is BlockMerge's (tests/block_merge_test.cpp):
# a file size limit here would also break mpirun's own shared files.
def test_a_file_that_cannot_be_written_ends_every_rank_with_status_1_and_the_message(tmp_path):
    run = run_mpi(3, "--paths", "30000", *MIRRORS, "--hdf5", "/dev/full")
    assert run.returncode == 1, run.stderr
    assert run.stderr == ("photonsim-mpi: cannot write '/dev/full': No space left on device; "
                          "no HDF5 file was written\n")


@pytest.fixture
def mpi_process(tmp_path):
    """Starts a run far longer than the test and returns it once rank 0 has
    written some rows; a run the test leaves going is ended with the test."""
    started = []

    def start(ranks, sigkill_timeout):
        command = [MPIEXEC, *MPIRUN_OPTIONS, "--mca", "odls_base_sigkill_timeout", str(sigkill_timeout), "-n",
                   str(ranks), MPI, "--paths", "100000000", "--generator", "philox", "--threads", "2", *SPARSE,
                   "--per-path", tmp_path / "rows.csv", "--hdf5", tmp_path / "run.h5"]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        started.append(process)
        deadline = time.monotonic() + RUN_DEADLINE
        while not (tmp_path / "rows.csv").exists() or os.path.getsize(tmp_path / "rows.csv") < 2_000_000:
            assert process.poll() is None, process.communicate()[1]
            if time.monotonic() > deadline:
                hung(process, RUN_DEADLINE, "photonsim-mpi's first 2 MB of rows")
            time.sleep(0.05)
        return process

    yield start
    for process in started:
        if process.poll() is None:
            process.terminate()  # mpirun ends its ranks
        process.communicate()


def rank_pid(process, rank):
    """The process of `rank`: a child of mpirun with that rank in its environment."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                parent = stat.read().rsplit(")", 1)[1].split()[1]
            with open(f"/proc/{pid}/environ", "rb") as environment:
                names = environment.read().split(b"\0")
        except OSError:
            continue
        if parent == str(process.pid) and f"OMPI_COMM_WORLD_RANK={rank}".encode() in names:
            return int(pid)
    raise AssertionError(f"no rank {rank}")


def ended(process):
    """Its output once it ends after a rank's signal; mpirun, told to stop if it hangs, ends its ranks too."""
    return ended_within(process, STOP_DEADLINE, "photonsim-mpi after a rank's signal")


def whole_rows(path):
    text = open(path).read()
    assert text.endswith("\n")
    rows = read_csv(path)
    assert rows and all(None not in row.values() and None not in row for row in rows)
    return rows


def stopped_line(rows):
    return f"stopped by SIGTERM after {len(rows)} paths: the files hold paths 0 to {len(rows) - 1}"


@pytest.mark.parametrize("rank", [0, 2])
def test_sigterm_to_any_rank_stops_the_run_at_a_whole_path_with_status_143(tmp_path, mpi_process, rank):
    process = mpi_process(3, 1)
    os.kill(rank_pid(process, rank), signal.SIGTERM)
    out, err = ended(process)
    assert process.returncode == 128 + signal.SIGTERM, err
    rows = whole_rows(tmp_path / "rows.csv")
    assert stopped_line(rows) in err
    assert f"paths: {len(rows)}\n" in out
    with h5py.File(tmp_path / "run.h5", "r") as f:
        assert f.attrs["status"] == "stopped"
        assert f["paths/path"].shape == (len(rows),)


def test_a_rank_killed_leaves_whole_rows_and_rank_0_says_where_the_run_stopped(tmp_path, mpi_process):
    # mpirun's own grace between its SIGTERM and its SIGKILL, one second.
    process = mpi_process(3, 1)
    os.kill(rank_pid(process, 1), signal.SIGKILL)
    out, err = ended(process)
    assert process.returncode == 128 + signal.SIGKILL
    rows = whole_rows(tmp_path / "rows.csv")
    assert stopped_line(rows) in err
    with h5py.File(tmp_path / "run.h5", "r") as f:
        assert f.attrs["status"] == "stopped"
