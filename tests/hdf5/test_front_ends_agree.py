"""The rules every front end shares: the same input to photonsim-batch,
photonsim-mpi and the module, the same verdict and the same words. The
window reads its parameter files through the same check of the engine.
Every refused run asks for a few paths, so that a refusal that is gone
fails fast."""
import pathlib
import re

import h5py
import pytest

from conftest import MPI, run_batch, run_mpi

try:
    import photonsim
except ImportError:  # the sanitizer build has no module
    photonsim = None

needs_mpi = pytest.mark.skipif(not MPI, reason="photonsim-mpi is not built")
needs_module = pytest.mark.skipif(photonsim is None, reason="the Python module is not built")

SEED_WITH_LCG = "a seed needs generator philox or lazy: the lcg generator always starts afresh"
NOT_A_PATH_COUNT = "'0' is not a number of paths from 1 to 9223372036854775807"
HDF5_NEEDS_A_FILE = ("HDF5 needs a file, which it writes out of order: '-' names standard output, which cannot take "
                     "it; name a file (./- for one called -)")


def signature_overwritten(path):
    assert run_batch("--paths", "3", "--hdf5", path).returncode == 0
    data = bytearray(path.read_bytes())
    data[0:8] = b"damaged!"
    path.write_bytes(bytes(data))


def sweep_file(path):
    assert run_batch("--paths", "2", "--sweep", "l=50,100", "--hdf5", path).returncode == 0


# (the parameter file, or what makes it, and the words each front end refuses it with, FILE its name)
FILES = {
    "a seed with the lcg": ('generator = "lcg"\nseed = 3\n', f"FILE:2: seed: {SEED_WITH_LCG}"),
    "a seed with the lcg by default": ("radius = 2.0\nseed = 0\n", f"FILE:2: seed: {SEED_WITH_LCG}"),
    "a disc wider than the face": ('source = "disc"\nbeam_radius = 60\n',
                                   "FILE:2: beam_radius: the disc of radius 60 about 50,50 does not fit on the face "
                                   "z = 0, 100 by 100"),
    "an entry point off the face": ("lx = 10\nentry_x = 20\n",
                                    "FILE:2: entry_x: the entry point 20,50 lies outside the face z = 0, 10 by 100"),
    "a direction of length 0": ("zd = 0\n",
                                "FILE:1: zd: the direction's squared length must be finite and greater than 0"),
    "a count past the lcg's cap": ("scatterers = 2000000\n",
                                   "FILE:1: scatterers: the number of scatterers must be from 0 to 1000000 for the "
                                   "lcg generator; the lazy generator takes up to 2^53"),
    "a lazy medium's long direction": ('generator = "lazy"\nxd = 1\n',
                                       "FILE:2: xd: a lazy medium takes a direction of length at most 1 (to within "
                                       "1e-12 in its square), which keeps its search near the ray; |D|² is 2"),
    "the last path past 2^63 - 1": ("first_path = 9223372036854775807\n",
                                    "FILE:1: first_path: the last path's number would pass 9223372036854775807"),
    "a damaged run file": (signature_overwritten,
                           "'FILE' is a damaged HDF5 file: its first 8 bytes, the signature \\211HDF\\r\\n\\032\\n, "
                           "are overwritten, so it cannot be opened; if nothing else is damaged, writing them back "
                           "(printf '\\211HDF\\r\\n\\032\\n' | dd of='FILE' conv=notrunc) makes it readable, else run "
                           "the run again"),
    "a sweep's file": (sweep_file, "'FILE' holds a sweep of l (2 runs, in groups point_0 to point_1), not one run: "
                                   "run it again with its command line, "),
}


def written(tmp_path, make):
    path = tmp_path / "given.h5"
    if callable(make):
        make(path)
    else:
        path.write_text(make)
    return path


def words_for(words, path):
    return words.replace("FILE", str(path))


@pytest.mark.parametrize("make,words", FILES.values(), ids=FILES.keys())
def test_each_runner_refuses_the_file_with_the_same_words(tmp_path, make, words):
    path = written(tmp_path, make)
    expected = words_for(words, path)
    refused = run_batch("--config", path, "--paths", "2")
    assert refused.returncode == 2 and refused.stderr.startswith("photonsim-batch: --config: " + expected), \
        refused.stderr
    if MPI:
        refused = run_mpi(2, "--config", path, "--paths", "2")
        assert refused.returncode == 2 and "photonsim-mpi: --config: " + expected in refused.stderr, refused.stderr


@needs_module
@pytest.mark.parametrize("make,words", FILES.values(), ids=FILES.keys())
def test_the_module_refuses_the_file_with_the_same_words(tmp_path, make, words):
    path = written(tmp_path, make)
    with pytest.raises(ValueError) as raised:
        photonsim.run(2, config=path)
    assert str(raised.value).startswith(f"config={str(path)!r}: " + words_for(words, path))


# (runner options and the module's keywords, each over the file's values, that every front end takes)
TAKEN = {
    "the disc on a wider face": ('source = "disc"\nbeam_radius = 60\n', ["--lx", "200", "--ly", "200"],
                                 {"cavity": (200.0, 200.0, 100.0)}),
    "the file's Philox seed under the lcg given": ('generator = "philox"\nseed = 3\n', ["--generator", "lcg"],
                                                   {"generator": "lcg"}),
    "the direction given": ("zd = 0\n", ["--xd", "1"], {"direction": (1.0, 0.0, 0.0)}),
}


@pytest.mark.parametrize("text,options,keywords", TAKEN.values(), ids=TAKEN.keys())
def test_every_front_end_takes_a_file_the_options_mend(tmp_path, text, options, keywords):
    path = written(tmp_path, text)
    taken = run_batch("--config", path, "--paths", "2", *options)
    assert taken.returncode == 0, taken.stderr
    if MPI:
        taken = run_mpi(2, "--config", path, "--paths", "2", *options)
        assert taken.returncode == 0, taken.stderr
    if photonsim is not None:
        assert photonsim.run(2, config=path, **keywords).summary.paths == 2


# (runner options, the runner's lead, the module's call, its lead, the words after both leads)
OPTIONS = {
    "no paths": (["--paths", "0"], "--paths: ", lambda: photonsim.run(0), "paths=0: ", NOT_A_PATH_COUNT),
    "no paths in a sweep": (["--paths", "0", "--sweep", "l=50,60"], "--paths: ",
                            lambda: photonsim.sweep("l", [50, 60], paths=0), "paths=0: ", NOT_A_PATH_COUNT),
    "HDF5 to standard output": (["--paths", "2", "--hdf5", "-"], "--hdf5 -: ",
                                lambda: photonsim.run(2, hdf5="-"), "hdf5='-': ", HDF5_NEEDS_A_FILE),
    "a seed with the lcg": (["--paths", "2", "--seed", "3"], "--seed 3: ", lambda: photonsim.run(2, seed=3),
                            "seed=3: ", SEED_WITH_LCG),
    "the last path past 2^63 - 1": (["--paths", "2", "--first-path", "9223372036854775807"],
                                    "--first-path 9223372036854775807 --paths 2: ",
                                    lambda: photonsim.run(2, first_path=2**63 - 1), "first_path=9223372036854775807: ",
                                    "the last path's number would pass 9223372036854775807"),
    "the swept size given": (["--paths", "2", "--sweep", "l=50,60", "--l", "1"], "--sweep and --l ",
                             lambda: photonsim.sweep("l", [50, 60], paths=2, cavity=(1.0, 1.0, 1.0)),
                             "sweep('l', ...) and cavity=(1, 1, 1) ",
                             "cannot both be given: the sweep gives l its values"),
}


@pytest.mark.parametrize("options,lead,call,module_lead,words", OPTIONS.values(), ids=OPTIONS.keys())
def test_every_front_end_refuses_the_same_options_with_the_same_words(options, lead, call, module_lead, words):
    refused = run_batch(*options)
    assert refused.returncode == 2 and refused.stderr == "photonsim-batch: " + lead + words + "\n", refused.stderr
    if MPI:
        refused = run_mpi(2, *options)
        assert refused.returncode == 2 and "photonsim-mpi: " + lead + words + "\n" in refused.stderr, refused.stderr
    if photonsim is not None:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value).startswith(module_lead + words)


def cmake_version():
    """The version as CMakeLists.txt sets it, read from the file itself."""
    text = (pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"project\(photonsim VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


def test_the_batch_runner_and_its_run_file_give_the_cmake_version(tmp_path):
    printed = run_batch("--version")
    assert (printed.returncode, printed.stdout) == (0, f"photonsim-batch {cmake_version()}\n")
    assert run_batch("--paths", "2", "--hdf5", tmp_path / "run.h5").returncode == 0
    with h5py.File(tmp_path / "run.h5") as f:
        assert f.attrs["version"] == cmake_version()


@needs_mpi
def test_the_mpi_runner_and_its_run_file_give_the_cmake_version(tmp_path):
    printed = run_mpi(2, "--version")
    assert printed.returncode == 0 and printed.stdout.count(f"photonsim-mpi {cmake_version()}\n") == 1, printed
    assert run_mpi(2, "--paths", "2", "--hdf5", tmp_path / "run.h5").returncode == 0
    with h5py.File(tmp_path / "run.h5") as f:
        assert f.attrs["version"] == cmake_version()


@needs_module
def test_the_module_and_its_run_file_give_the_cmake_version(tmp_path):
    assert photonsim.__version__ == cmake_version()
    photonsim.run(2, hdf5=tmp_path / "run.h5")
    with h5py.File(tmp_path / "run.h5") as f:
        assert f.attrs["version"] == cmake_version()
