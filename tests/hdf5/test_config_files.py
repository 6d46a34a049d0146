"""--config: a parameter file, or the run file a run wrote, gives the runners
their parameters; what the command line gives overrides it; a file that is
neither is refused with a message."""
import math
import struct
import tomllib

import h5py
import pytest

from conftest import MPI, OWN_ATTRIBUTES, assert_same_run_files, run_batch, run_mpi

# Non-default values of every kind: a slanted beam, walls that reflect,
# Philox with a seed past 2^63, a slice of paths and a precision target.
ARGUMENTS = ["--scatterers", "700", "--radius", "3.7", "--lx", "61.25", "--ly", "0.1", "--l", "45", "--xd", "0.3",
             "--yd", "-0.2", "--zd", "0.9", "--wall-reflection", "0.55", "--output-reflection", "0.3",
             "--paths", "30000", "--first-path", "1234", "--max-scatterings", "5000", "--generator", "philox",
             "--seed", "18446744073709551557", "--until", "length:2%"]
# The threads change no result; they are the run's, not the parameters'.
REPEATED_ELSEWHERE = OWN_ATTRIBUTES | {"threads"}


def bits(value):
    return struct.pack("<d", value)


def test_a_run_file_repeats_its_run_bit_for_bit(tmp_path):
    first = run_batch(*ARGUMENTS, "--threads", "2", "--hdf5", tmp_path / "first.h5")
    assert first.returncode == 0, first.stderr
    again = run_batch("--config", tmp_path / "first.h5", "--threads", "3", "--hdf5", tmp_path / "again.h5")
    assert again.returncode == 0, again.stderr
    assert_same_run_files(tmp_path / "again.h5", tmp_path / "first.h5", REPEATED_ELSEWHERE)
    # Its parameters as another TOML reader sees them, against the attributes.
    with h5py.File(tmp_path / "first.h5", "r") as f:
        parameters = tomllib.loads(f.attrs["parameters_toml"])
        for key in ("radius", "lx", "ly", "l", "wall_reflection", "output_reflection"):
            assert bits(parameters[key]) == bits(f.attrs[key]), key
        assert [parameters[k] for k in ("xd", "yd", "zd")] == list(f.attrs["direction"])
        assert (parameters["seed"], parameters["generator"], parameters["until"]) == (
            "18446744073709551557", "philox", ["length:2%"])
        assert (parameters["paths"], parameters["first_path"], parameters["max_scatterings"]) == (30000, 1234, 5000)


def test_options_override_the_file_and_the_rest_comes_from_it(tmp_path):
    config = tmp_path / "set-up.toml"
    config.write_text("# a thin sheet\nscatterers = 300\nradius = 2\nlx = 80.0\nly = 80\nl = 12.5\n"
                      "wall_reflection = 0.5\npaths = 4000\n")
    from_file = run_batch("--config", config, "--radius", "2.75", "--paths", "3000", "--hdf5", tmp_path / "file.h5")
    assert from_file.returncode == 0, from_file.stderr
    typed = run_batch("--scatterers", "300", "--radius", "2.75", "--lx", "80", "--ly", "80", "--l", "12.5",
                      "--wall-reflection", "0.5", "--paths", "3000", "--hdf5", tmp_path / "typed.h5")
    assert typed.returncode == 0, typed.stderr
    assert_same_run_files(tmp_path / "file.h5", tmp_path / "typed.h5")


@pytest.mark.skipif(not MPI, reason="photonsim-mpi is not built")
def test_photonsim_mpi_takes_the_same_file(tmp_path):
    config = tmp_path / "set-up.toml"
    config.write_text("scatterers = 900\nradius = 3.0\nwall_reflection = 0.4\npaths = 5000\n")
    batch = run_batch("--config", config, "--hdf5", tmp_path / "batch.h5")
    assert batch.returncode == 0, batch.stderr
    mpi = run_mpi(2, "--config", config, "--hdf5", tmp_path / "mpi.h5")
    assert mpi.returncode == 0, mpi.stderr
    assert_same_run_files(tmp_path / "mpi.h5", tmp_path / "batch.h5", REPEATED_ELSEWHERE)


def truncated_run_file(path, tmp_path):
    run = run_batch("--paths", "20000", "--hdf5", tmp_path / "whole.h5")
    assert run.returncode == 0, run.stderr
    whole = (tmp_path / "whole.h5").read_bytes()
    path.write_bytes(whole[:len(whole) // 3])


def other_layout(path, tmp_path):
    with h5py.File(path, "w") as f:
        f["data"] = [1.0, 2.0]


def parameters_of_another_type(path, tmp_path):
    with h5py.File(path, "w") as f:
        f.attrs["parameters_toml"] = 42


def parameters_that_are_no_toml(path, tmp_path):
    with h5py.File(path, "w") as f:
        f.attrs["parameters_toml"] = "radius = = 2\n"


def parameters_out_of_range(path, tmp_path):
    with h5py.File(path, "w") as f:
        f.attrs["parameters_toml"] = "paths = 10\nlx = 1e300\n"


def signature_overwritten(path, tmp_path):
    assert run_batch("--paths", "20", "--hdf5", path).returncode == 0
    data = bytearray(path.read_bytes())
    data[0:8] = b"damaged!"
    path.write_bytes(bytes(data))


def binary_data(path, tmp_path):
    path.write_bytes(b"radius = 2\n\x00\x01\x02")


def a_byte_zero_alone(path, tmp_path):
    path.write_bytes(b"\x00")


def sweep_file(path, tmp_path):
    assert run_batch("--paths", "2", "--sweep", "l=50,100", "--hdf5", path).returncode == 0


@pytest.mark.parametrize("make,message", [
    (truncated_run_file, "cannot be opened as an HDF5 file: it is truncated or damaged"),
    (other_layout, "holds no attribute parameters_toml: it is an HDF5 file, but not a run file of this program"),
    (parameters_of_another_type, "has an attribute parameters_toml that is not one readable text: the file is damaged"),
    (signature_overwritten, "bad.h5' is a damaged HDF5 file: its first 8 bytes, the signature \\211HDF\\r\\n\\032\\n, "
                            "are overwritten, so it cannot be opened; if nothing else is damaged, writing them back "
                            "(printf '\\211HDF\\r\\n\\032\\n' | dd of='"),
    (binary_data, "bad.h5' holds binary data: it is neither a parameter file (TOML text) nor an HDF5 run file"),
    (a_byte_zero_alone, "bad.h5' holds binary data: it is neither a parameter file (TOML text) nor an HDF5 run file"),
    (sweep_file, "bad.h5' holds a sweep of l (2 runs, in groups point_0 to point_1), not one run: run it again with its "
                 "command line, "),
    (parameters_that_are_no_toml, "bad.h5:1:"),
    (parameters_out_of_range, "bad.h5:2: lx: a cavity size must be at most 1e+100"),
])
def test_a_file_that_is_no_run_file_is_refused_with_a_message(tmp_path, make, message):
    make(tmp_path / "bad.h5", tmp_path)
    refused = run_batch("--config", tmp_path / "bad.h5", "--paths", "10")
    assert refused.returncode == 2, refused.stderr
    assert refused.stderr.startswith("photonsim-batch: --config: ") and message in refused.stderr, refused.stderr
    assert "paths:" not in refused.stdout


def test_a_folder_is_refused_rather_than_read_as_an_empty_file(tmp_path):
    refused = run_batch("--config", tmp_path, "--paths", "10")
    assert refused.returncode == 2 and "it is a folder" in refused.stderr, refused.stderr


def test_a_run_files_seed_gives_way_to_the_lcg_given_on_the_command_line(tmp_path):
    philox = run_batch("--paths", "50", "--generator", "philox", "--seed", "9", "--hdf5", tmp_path / "philox.h5")
    assert philox.returncode == 0, philox.stderr
    lcg = run_batch("--config", tmp_path / "philox.h5", "--generator", "lcg", "--hdf5", tmp_path / "lcg.h5")
    assert lcg.returncode == 0, lcg.stderr
    plain = run_batch("--paths", "50", "--hdf5", tmp_path / "plain.h5")
    assert plain.returncode == 0, plain.stderr
    assert_same_run_files(tmp_path / "lcg.h5", tmp_path / "plain.h5")
