"""Lazy media in both runners: photonsim-mpi's run file is photonsim-batch's
bit for bit, whatever the threads and ranks, and what either refuses leaves
no file."""
import os

import pytest

from conftest import OWN_ATTRIBUTES, assert_same_run_files, run_batch, run_mpi

LAZY = ["--generator", "lazy", "--seed", "77", "--scatterers", "2500", "--radius", "2", "--lx", "80", "--ly", "80",
        "--l", "90", "--xd", "0.6", "--zd", "0.8"]


@pytest.mark.parametrize("threads,arguments", [
    (2, ["--paths", "3000"]),
    (1, ["--paths", "2500", "--first-path", "123456789", "--source", "lambertian", "--absorption", "0.01"]),
])
def test_mpi_file_on_two_ranks_holds_a_single_threaded_batch_runs_bit_for_bit(tmp_path, threads, arguments):
    batch = run_batch(*LAZY, *arguments, "--threads", 1, "--hdf5", tmp_path / "batch.h5")
    assert batch.returncode == 0, batch.stderr
    mpi = run_mpi(2, *LAZY, *arguments, "--threads", threads, "--hdf5", tmp_path / "mpi.h5")
    assert mpi.returncode == 0, mpi.stderr
    assert_same_run_files(tmp_path / "mpi.h5", tmp_path / "batch.h5", OWN_ATTRIBUTES | {"threads"})


@pytest.mark.parametrize("arguments,reason", [
    (["--scatterers", "1000001"],
     "--scatterers 1000001: the number of scatterers must be from 0 to 1000000 for the lcg generator; the lazy "
     "generator takes up to 2^53"),
    (["--generator", "lazy", "--scatterers", "9007199254740993"],
     "--scatterers 9007199254740993: the number of scatterers must be from 0 to 9007199254740992 for the lazy "
     "generator"),
    (["--generator", "lazy", "--search", "brute"],
     "--search brute cannot go with --generator lazy: a lazy medium is drawn only near the photon, which the grid "
     "alone finds"),
])
def test_both_runners_refuse_it_with_status_2_and_write_no_file(tmp_path, arguments, reason):
    for program, run in (("photonsim-batch", run_batch), ("photonsim-mpi", lambda *a: run_mpi(2, *a))):
        refused = run("--paths", "10", *arguments, "--hdf5", tmp_path / "run.h5")
        assert (refused.returncode, refused.stdout) == (2, ""), program
        assert refused.stderr == f"{program}: {reason}\n"
        assert not os.listdir(tmp_path), program
