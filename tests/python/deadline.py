"""A deadline of its own for a call that a fault makes hang (a stop never
seen): the test fails within seconds, saying what hung, instead of waiting
for CTest's timeout. A call hung in C++ cannot be made to return, so the
process ends there, with status 1."""
import contextlib
import faulthandler
import os
import sys
import threading

import pytest
from _pytest.faulthandler import fault_handler_stderr_key


@contextlib.contextmanager
def deadline(config, seconds, what):
    """Should the block still run after `seconds`, says on the terminal, past
    pytest's capture, that `what` hung, and ends the process. A call that
    holds the interpreter (trace) keeps the timer's thread from running:
    faulthandler then ends it two seconds later with every thread's
    traceback, which shows the test and the line."""
    test = os.environ.get("PYTEST_CURRENT_TEST", "a test")

    def expire():
        capture = config.pluginmanager.getplugin("capturemanager")
        if capture is not None:
            capture.suspend_global_capture(in_=True)
        sys.stderr.write(f"\nFAILED {test}: {what} did not end within {seconds} s\n")
        sys.stderr.flush()
        os._exit(1)

    timer = threading.Timer(seconds, expire)
    timer.daemon = True
    faulthandler.dump_traceback_later(seconds + 2, exit=True, file=config.stash[fault_handler_stderr_key])
    timer.start()
    try:
        yield
    finally:
        timer.cancel()
        faulthandler.cancel_dump_traceback_later()


@pytest.fixture
def within(request):
    """deadline() for this test's calls: with within(20, "the run after SIGINT"): ..."""
    return lambda seconds, what: deadline(request.config, seconds, what)
