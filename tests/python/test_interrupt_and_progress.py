"""Ctrl-C ends a long run soon and leaves the module usable; progress=True
shows the paths done."""
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import photonsim
from deadline import within  # noqa: F401 (a fixture)

# Far longer than the test may last: some 5000 of these paths a second on two cores.
LONG_PATHS = 10**6
LARGE_MEDIUM = {"scatterers": 100000, "cavity": (300.0, 300.0, 300.0)}
# Path 4 of this medium (n R^3 = 1.22) is caught among the spheres: it is still
# trapped at 50 million scatterings, some 25 s of tracing on one core.
CAUGHT_PATH = 4
CAUGHT = {"scatterers": 5000, "radius": 2.5, "cavity": (40.0, 40.0, 40.0), "max_scatterings": 50_000_000}


# Past it a call still running after SIGINT has hung: it never saw the stop.
STOP_DEADLINE = 20


def seconds_from_sigint_to_interrupt(call, within):
    """Sends SIGINT from a timer thread 0.3 s into `call`, which must raise
    KeyboardInterrupt; the timer's thread runs Python, so it fires only if
    `call` released the GIL."""
    signalled = []

    def interrupt():
        signalled.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.3, interrupt)
    timer.start()
    try:
        with within(STOP_DEADLINE, "the call interrupted by SIGINT"), pytest.raises(KeyboardInterrupt):
            call()
        interrupted = time.monotonic()
    finally:
        timer.cancel()
    assert signalled, "the run ended before the signal"
    return interrupted - signalled[0]


def test_ctrl_c_interrupts_a_long_run_and_the_next_run_works(within):
    # A guard against a hang, not a speed test.
    assert seconds_from_sigint_to_interrupt(lambda: photonsim.run(LONG_PATHS, threads=2, **LARGE_MEDIUM), within) < 5.0
    assert np.array_equal(photonsim.run(20).path, np.arange(20))


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_interrupts_a_run_inside_one_long_path(threads, within):
    # A guard against waiting for the path's end, not a speed test.
    assert seconds_from_sigint_to_interrupt(
        lambda: photonsim.run(2, first_path=CAUGHT_PATH, threads=threads, **CAUGHT), within) < 5.0
    assert photonsim.run(1, first_path=CAUGHT_PATH + 1, **CAUGHT).summary.paths_reaching_wall == 1


def test_ctrl_c_interrupts_trace_inside_one_long_path(within):
    # trace holds the GIL, so the signal comes from another process.
    start = time.monotonic()
    sender = subprocess.Popen(["/bin/sh", "-c", f"sleep 0.3; kill -INT {os.getpid()}"])
    try:
        with within(STOP_DEADLINE, "the trace interrupted by SIGINT"), pytest.raises(KeyboardInterrupt):
            photonsim.trace(CAUGHT_PATH, **CAUGHT)
        interrupted = time.monotonic()
    finally:
        sender.wait()
    assert interrupted - start < 5.0  # a guard against waiting for the path's end, not a speed test
    assert not photonsim.trace(CAUGHT_PATH + 1, **CAUGHT).record.trapped


@pytest.mark.parametrize("tqdm_importable", [True, False])
def test_progress_shows_all_paths_done_on_stderr(capsys, monkeypatch, tqdm_importable):
    if not tqdm_importable:
        monkeypatch.setitem(sys.modules, "tqdm", None)  # `import tqdm` then raises ImportError
    photonsim.run(3000, progress=True)
    shown = capsys.readouterr()
    assert "3000/3000" in shown.err
    assert ("it/s" in shown.err or "path/s" in shown.err) == tqdm_importable
    assert shown.out == ""


def test_no_progress_is_shown_by_default(capfd):
    photonsim.run(3000)
    assert capfd.readouterr() == ("", "")
