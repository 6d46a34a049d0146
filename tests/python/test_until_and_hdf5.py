"""run(until=...) stops at the first check where every precision target is
met, as photonsim-batch --until does; run(hdf5=...) writes every result to
the batch runner's HDF5 layout, and says how the run ended."""
import os
import pathlib
import signal
import subprocess
import sys
import threading

import h5py
import numpy as np
import pytest

import photonsim
from deadline import within  # noqa: F401 (a fixture)
from conftest import batch_options, batch_reason, read_per_path, run_batch, same_bits, summary_lines

CHECK = 1024  # paths between the checks of the targets
MOST = 10**5  # far more paths than a run with the targets here traces
MIRRORS = {"wall_reflection": 0.6, "output_reflection": 0.3}
# A medium whose every path leaves through z = L: its reflected share is 0,
# so a relative target of it is never defined and never met.
EMPTY = {"scatterers": 0}
# Runs far longer than a test, whose media never repeat.
LONG_MEDIUM = {"generator": "philox", **MIRRORS}
# Summary figures that depend on the time a run took.
TIMED = {"elapsed_seconds", "paths_per_second"}
# Description attributes that name the program and how it was called.
CALLER = {"program", "command_line"}


def relative_length_error(lengths):
    """The standard error of the mean length over its mean, computed apart from the engine."""
    return np.std(lengths, ddof=1) / np.sqrt(len(lengths)) / np.mean(lengths)


@pytest.mark.parametrize("threads", [1, 3])
def test_until_stops_at_the_first_check_that_meets_the_target_for_any_threads(threads):
    result = photonsim.run(MOST, threads=threads, until="length:1.5%")
    paths = result.summary.paths
    assert paths % CHECK == 0 and CHECK < paths < MOST // 4
    assert len(result.length) == len(result.exit_path) == paths
    assert result.summary.stopped_by == f"the precision targets, all met after {paths} paths"
    assert not result.trapped.any()
    # Met at this check and at none before it.
    assert relative_length_error(result.length) <= 0.015
    for check in range(CHECK, paths, CHECK):
        assert relative_length_error(result.length[:check]) > 0.015, check
    [target] = result.summary.precision_targets
    assert (target.target, target.met) == ("length:1.5%", True)
    assert target.reached_error == pytest.approx(relative_length_error(result.length), rel=1e-9)
    assert same_bits(result.length, photonsim.run(paths, threads=2).length)


def test_until_stops_where_the_batch_runner_stops(tmp_path):
    targets = ["length:2%", "transmitted:0.01"]
    result = photonsim.run(MOST, threads=2, until=targets, **MIRRORS)
    options = [option for target in targets for option in ("--until", target)]
    batch = run_batch("--paths", str(MOST), "--threads", "3", "--per-path", str(tmp_path / "rows.csv"), *options,
                      *batch_options(**MIRRORS))
    assert batch.returncode == 0, batch.stderr
    printed = summary_lines(batch.stdout)
    assert result.summary.paths == int(printed["paths"]) > CHECK
    assert result.summary.stopped_by == printed["stopped by"]
    rows = read_per_path(tmp_path / "rows.csv")
    for name in ("path", "length", "transmitted"):
        assert same_bits(result[name], rows[name]), name
    for target in result.summary.precision_targets:
        assert printed[f"precision target {target.target}"].endswith(", met") and target.met


@pytest.mark.parametrize("until,medium", [
    ("length:50%", {}),
    (["length:50%", "scatterings:1e9"], {}),
    # Every share 0: a standard error of 0 meets any absolute target.
    ("reflected:0.001", EMPTY),
])
def test_a_loose_target_stops_at_the_first_check(until, medium):
    result = photonsim.run(5000, until=until, **medium)
    assert result.summary.paths == len(result.path) == CHECK
    assert result.summary.stopped_by == f"the precision targets, all met after {CHECK} paths"
    assert all(target.met for target in result.summary.precision_targets)
    wanted = [until] if isinstance(until, str) else until
    assert [target.target for target in result.summary.precision_targets] == wanted


@pytest.mark.parametrize("paths,until,medium", [
    (1500, "length:0.0001%", {}),
    (2500, "reflected:10%", EMPTY),
])
def test_a_target_not_met_ends_the_run_at_paths(paths, until, medium):
    result = photonsim.run(paths, until=until, **medium)
    assert result.summary.paths == len(result.path) == paths
    assert result.summary.stopped_by == f"paths ({paths} paths), before every precision target was met"
    [target] = result.summary.precision_targets
    assert target.target == until and not target.met


def test_a_run_shorter_than_one_check_traces_every_path_though_its_target_is_met():
    result = photonsim.run(CHECK - 1, until="length:50%")
    assert result.summary.paths == CHECK - 1
    assert result.summary.precision_targets[0].met


def test_the_undefined_error_of_a_zero_mean_is_nan():
    [target] = photonsim.run(1100, until="reflected:10%", **EMPTY).summary.precision_targets
    assert np.isnan(target.reached_error)


def test_without_until_the_run_traces_every_path_and_says_so():
    summary = photonsim.run(1500).summary
    assert (summary.stopped_by, summary.precision_targets) == ("paths (1500 paths)", ())
    assert photonsim.run(1500, until=[]).summary.stopped_by == "paths (1500 paths)"


@pytest.mark.parametrize("until,bad", [
    ("length", "length"),
    ("size:1%", "size:1%"),
    ("length:0%", "length:0%"),
    ("length:-1", "length:-1"),
    ("length:1%%", "length:1%%"),
    (["length:1%", "transmitted:x"], "transmitted:x"),
])
def test_a_bad_target_raises_value_error_with_the_engine_reason(until, bad):
    with pytest.raises(ValueError) as raised:
        photonsim.run(10, until=until)
    assert str(raised.value).startswith(f"until={until!r}: '{bad}' is not a precision target: ")
    assert str(raised.value).endswith(": " + batch_reason("--until", bad))


@pytest.mark.parametrize("until", [5, [1], ["length:1%", None]])
def test_a_target_of_the_wrong_type_raises_type_error(until):
    with pytest.raises(TypeError):
        photonsim.run(10, until=until)


@pytest.mark.parametrize("tqdm_importable", [True, False])
def test_progress_shows_the_error_reached_beside_the_target(capsys, monkeypatch, tqdm_importable):
    if not tqdm_importable:
        monkeypatch.setitem(sys.modules, "tqdm", None)  # `import tqdm` then raises ImportError
    result = photonsim.run(MOST, until=["length:3%", "transmitted:1"], progress=True)
    shown = capsys.readouterr().err
    [length, transmitted] = result.summary.precision_targets
    assert f"{result.summary.paths}/{MOST}" in shown
    assert f"length ±{100 * length.reached_error:.3g}% (3%)" in shown
    assert f"transmitted ±{transmitted.reached_error:.3g} (1)" in shown


# A run in a process of its own that may take 1.5 GB of address space: far
# less than the rows of 10^8 paths.
MODEST = """
import resource
import photonsim
resource.setrlimit(resource.RLIMIT_AS, (1_500_000_000, 1_500_000_000))
print(photonsim.run(10**8, threads=2, generator="philox", until="length:50%").summary.paths)
"""


def test_a_run_with_targets_takes_memory_for_the_paths_it_traces_not_for_paths():
    finished = subprocess.run([sys.executable, "-c", MODEST], capture_output=True, text=True, timeout=300,
                              check=False)
    assert (finished.returncode, finished.stdout) == (0, f"{CHECK}\n"), finished.stderr


def datasets(name):
    """Every dataset of an HDF5 file, by its path in the file."""
    found = {}
    with h5py.File(name, "r") as f:
        f.visititems(lambda path, item: found.update({path: item[()]}) if isinstance(item, h5py.Dataset) else None)
    return found


def attributes(name, group="/"):
    with h5py.File(name, "r") as f:
        return dict(f[group].attrs)


# The file's columns as the module's arrays hold them.
FILE_COLUMNS = {
    "paths/path": lambda r: r.path,
    "paths/length": lambda r: r.length,
    "paths/scatterings": lambda r: r.scatterings,
    "paths/end": lambda r: r.end,
    "paths/direction": lambda r: r.direction,
    "paths/walls": lambda r: (r.walls * (1 << np.arange(6))).sum(axis=1),
    "paths/bin": lambda r: r.bin,
    # wall 0, trapped 1, cut off 2: ended by walls that left it less than the cut-off.
    "paths/outcome": lambda r: np.where(r.trapped, 1, np.where(r.cut_off > 0, 2, 0)),
    "histogram/bin_edges": lambda r: r.bin_edges,
    "histogram/total": lambda r: r.histogram,
    "histogram/transmitted": lambda r: r.transmitted_histogram,
    "histogram/reflected": lambda r: r.reflected_histogram,
    "histogram/sides": lambda r: r.sides_histogram,
}
# Only when walls reflect.
SHARE_COLUMNS = {
    **{f"paths/{name}": (lambda name: lambda r: r[name])(name) for name in ("transmitted", "reflected", "lost",
                                                                            "cut_off")},
    **{f"exits/{name}": (lambda name: lambda r: r[f"exit_{name}"])(name) for name in ("path", "face", "point",
                                                                                      "direction", "length",
                                                                                      "share", "bin")},
}
# Only when the run absorbs.
ABSORBED_COLUMNS = {"paths/absorbed": lambda r: r.absorbed, "exits/scatterings": lambda r: r.exit_scatterings}
ABSORBING = {"source": "disc", "beam_radius": 20.0, "absorption": 0.004, "sphere_reflectivity": 0.8}


@pytest.mark.parametrize("medium,until", [({}, ["length:3%"]), (MIRRORS, ["length:2%", "transmitted:0.01"]),
                                          (ABSORBING, ["absorbed:1.5%"])])
def test_the_file_holds_the_arrays_and_equals_the_batch_runner_file(tmp_path, medium, until):
    name = tmp_path / "module.h5"
    result = photonsim.run(MOST, threads=2, until=until, hdf5=name, **medium)
    options = [option for target in until for option in ("--until", target)]
    batch = run_batch("--paths", str(MOST), "--threads", "2", "--hdf5", str(tmp_path / "batch.h5"), *options,
                      *batch_options(**medium))
    assert batch.returncode == 0, batch.stderr
    written = datasets(name)
    columns = {**FILE_COLUMNS, **(SHARE_COLUMNS if medium else {}),
               **(ABSORBED_COLUMNS if "absorption" in medium else {})}
    assert set(written) == set(columns)
    for path, column in columns.items():
        assert same_bits(written[path], column(result)), path
    from_batch = datasets(tmp_path / "batch.h5")
    assert set(from_batch) == set(written)
    for path, values in from_batch.items():
        assert same_bits(written[path], values), path
    figures = attributes(name, "summary")
    assert figures.keys() == attributes(tmp_path / "batch.h5", "summary").keys()
    for figure, value in figures.items():
        if figure not in TIMED | {"stopped_by", "ended_on_wall_faces"}:
            assert same_bits(value, result.summary[figure]), figure
    assert figures["stopped_by"] == result.summary.stopped_by
    described, batch_described = attributes(name), attributes(tmp_path / "batch.h5")
    assert described.keys() == batch_described.keys()
    for attribute, value in batch_described.items():
        if attribute not in CALLER:
            assert same_bits(described[attribute], value), attribute
    assert (described["status"], described["status_detail"]) == ("complete", "stopped by " + result.summary.stopped_by)


def test_the_file_says_how_to_make_it_again(tmp_path):
    name = str(tmp_path / "run.h5")
    result = photonsim.run(3000, scatterers=1500, radius=1.75, cavity=(60.0, 80.0, 120.0), generator="philox",
                           seed=2**64 - 1, first_path=40, threads=2, until=["length:0.5%"], hdf5=name, **MIRRORS)
    described = attributes(name)
    assert described["program"] == "photonsim (Python module)"
    assert described["command_line"] == (
        "photonsim.run(3000, scatterers=1500, radius=1.75, cavity=(60.0, 80.0, 120.0), generator='philox', "
        f"seed={2**64 - 1}, wall_reflection=0.6, output_reflection=0.3, threads=2, first_path=40, "
        f"until=['length:0.5%'], hdf5={name!r})")
    expected = {"scatterers": 1500, "radius": 1.75, "lx": 60.0, "ly": 80.0, "l": 120.0, "first_path": 40,
                "most_paths": 3000, "generator": "philox", "seed": 2**64 - 1, "threads": 2, "until": "length:0.5%",
                "search": "grid", "max_scatterings": 1000000, "wall_reflection": 0.6, "output_reflection": 0.3}
    for attribute, value in expected.items():
        assert described[attribute] == value, attribute
    assert described["version"]
    again = eval(described["command_line"].replace(name, str(tmp_path / "again.h5")), {"photonsim": photonsim})
    assert same_bits(again.length, result.length)
    assert attributes(tmp_path / "again.h5")["command_line"] == described["command_line"].replace(
        name, str(tmp_path / "again.h5"))


def test_a_path_like_name_and_the_defaults_make_a_short_call(tmp_path):
    name = pathlib.Path(tmp_path / "run.h5")
    photonsim.run(5, hdf5=name)
    assert attributes(name)["command_line"] == f"photonsim.run(5, hdf5={str(name)!r})"
    assert attributes(name)["threads"] == os.cpu_count()


def test_a_file_of_an_earlier_run_is_replaced(tmp_path):
    name = tmp_path / "run.h5"
    photonsim.run(30, hdf5=name)
    photonsim.run(20, hdf5=name)
    assert len(datasets(name)["paths/path"]) == 20
    assert os.listdir(tmp_path) == ["run.h5"]


# Past it a run still going after its stop has hung: it never saw the stop.
STOP_DEADLINE = 20


def interrupt_after(seconds, call, within):
    """SIGINT from a timer thread `seconds` into `call`, which must raise KeyboardInterrupt."""
    timer = threading.Timer(seconds, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with within(seconds + STOP_DEADLINE, "the run interrupted by SIGINT"), pytest.raises(KeyboardInterrupt):
            call()
    finally:
        timer.cancel()


def test_ctrl_c_leaves_a_stopped_file_of_the_whole_paths(tmp_path, within):
    name = tmp_path / "run.h5"
    interrupt_after(1.0, lambda: photonsim.run(10**7, threads=2, until="length:0.0001%", hdf5=name,
                                               **LONG_MEDIUM), within)
    written = datasets(name)
    paths = len(written["paths/path"])
    assert paths > 0
    assert same_bits(written["paths/path"], np.arange(paths))
    described = attributes(name)
    assert described["status"] == "stopped"
    assert described["status_detail"] == f"stopped by KeyboardInterrupt, after {paths} paths"
    assert attributes(name, "summary")["stopped_by"] == f"KeyboardInterrupt, after {paths} paths"
    assert attributes(name, "summary")["paths"] == paths
    again = photonsim.run(paths, threads=2, **LONG_MEDIUM)
    assert same_bits(written["paths/length"], again.length)
    assert same_bits(written["exits/share"], again.exit_share)
    assert same_bits(written["histogram/total"], again.histogram)
    assert os.listdir(tmp_path) == ["run.h5"]


class BrokenStream(Exception):
    """What a standard error that cannot be written raises."""


class BrokenStandardError:
    def write(self, text):
        raise BrokenStream(text)

    def flush(self):
        pass


def test_a_run_stopped_by_its_failing_progress_line_leaves_a_stopped_file(tmp_path, monkeypatch, within):
    # The plain line, not tqdm's bar, writes to sys.stderr: its first write raises.
    monkeypatch.setitem(sys.modules, "tqdm", None)
    monkeypatch.setattr(sys, "stderr", BrokenStandardError())
    name = tmp_path / "run.h5"
    with within(STOP_DEADLINE, "the run stopped by its progress line"), pytest.raises(BrokenStream):
        photonsim.run(10**7, threads=2, progress=True, hdf5=name, **LONG_MEDIUM)
    monkeypatch.undo()
    written = datasets(name)["paths/path"]
    paths = len(written)
    assert 0 < paths < 10**7
    assert same_bits(written, np.arange(paths))
    described = attributes(name)
    assert (described["status"], described["status_detail"]) == ("stopped",
                                                                  f"stopped by BrokenStream, after {paths} paths")
    assert attributes(name, "summary")["paths"] == paths
    assert os.listdir(tmp_path) == ["run.h5"]


def test_a_failing_path_leaves_a_failed_file(tmp_path):
    name = tmp_path / "run.h5"
    with pytest.raises(photonsim.PathError) as raised:
        photonsim.run(5, radius=0.0, direction=(0.0, 0.0, 1.5), hdf5=name)  # divides by 0 at the first sphere met
    described = attributes(name)
    assert (described["status"], described["status_detail"]) == ("failed", str(raised.value))
    assert attributes(name, "summary")["stopped_by"] == "a failure, after 0 paths"


def test_a_file_that_cannot_be_created_raises_os_error_before_tracing(tmp_path):
    name = tmp_path / "missing" / "run.h5"
    with pytest.raises(OSError) as raised:
        photonsim.run(10**9, hdf5=name, **LONG_MEDIUM)
    assert str(raised.value) == f"cannot write '{name}': No such file or directory"
    assert os.listdir(tmp_path) == []


def test_a_full_device_raises_os_error_naming_it():
    with pytest.raises(OSError) as raised:
        photonsim.run(30000, hdf5="/dev/full")
    assert str(raised.value) == "cannot write '/dev/full': No space left on device"


# Run in a process of its own, whose files may grow to 1 MB.
PART_WAY = """
import resource, signal, sys
import photonsim
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (1_000_000, 1_000_000))
try:
    photonsim.run(30000, wall_reflection=0.6, output_reflection=0.3, hdf5=sys.argv[1])
except OSError as error:
    print(error)
"""


def test_a_write_that_fails_part_way_raises_os_error_and_leaves_no_file(tmp_path):
    name = tmp_path / "run.h5"
    finished = subprocess.run([sys.executable, "-c", PART_WAY, str(name)], capture_output=True, text=True,
                              timeout=300, check=False)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout == f"cannot write '{name}': File too large; no HDF5 file was written\n"
    assert os.listdir(tmp_path) == []


def test_the_example_script_reads_a_batch_runner_file(tmp_path):
    run = run_batch("--paths", "2000", "--hdf5", str(tmp_path / "run.h5"))
    assert run.returncode == 0, run.stderr
    script = pathlib.Path(__file__).parents[2] / "scripts" / "read_run_file.py"
    shown = subprocess.run([sys.executable, str(script), str(tmp_path / "run.h5")], capture_output=True, text=True,
                           timeout=60, check=False)
    assert shown.returncode == 0, shown.stderr
    assert "paths: 2000" in shown.stdout
