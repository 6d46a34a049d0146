"""What the tests of the installed program share: the build folder's batch
runner as the reference, and its summary against the module's."""
import os
import subprocess
from pathlib import Path

import pytest

BATCH = os.environ.get("PHOTONSIM_BATCH", "")
# A medium that scatters and paths that end on every wall, cheap on one core.
RUN_OPTIONS = ["--paths", "400", "--scatterers", "1500", "--radius", "2", "--threads", "2"]
RUN_CALL = "photonsim.run(400, scatterers=1500, radius=2.0, threads=2)"
# The batch runner's summary lines by the module's summary attributes.
SUMMARY_LINES = {
    "paths": "paths",
    "trapped paths": "trapped",
    "trapped share": "trapped_share",
    "means over paths that reached a wall": "paths_reaching_wall",
    "mean path length": "mean_path_length",
    "mean scatterings": "mean_scatterings",
    "mean free path": "mean_free_path",
    "standard error of mean path length": "mean_path_length_standard_error",
    "standard error of mean scatterings": "mean_scatterings_standard_error",
    "standard error of mean free path": "mean_free_path_standard_error",
    "ended on no wall": "ended_on_no_wall",
    "not counted in any bin": "unbinned",
    "mean transmitted share over all paths": "mean_transmitted_share",
    "mean reflected share over all paths": "mean_reflected_share",
    "mean lost share over all paths": "mean_lost_share",
    "standard error of mean transmitted share": "mean_transmitted_share_standard_error",
}
WALL_LINES = ("output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0",
              "wall y = Ly")
# Prints the module's summary as "line: repr(value)", each value read back exactly by float().
SUMMARY_SCRIPT = f"""
import photonsim
summary = {RUN_CALL}.summary
lines = {SUMMARY_LINES!r}
walls = {WALL_LINES!r}
for line, name in lines.items():
    print(line + ": " + repr(getattr(summary, name)))
for line, count in zip(walls, summary.ended_on_wall):
    print("ended on " + line + ": " + repr(int(count)))
"""


def run(command, **options):
    finished = subprocess.run([str(part) for part in command], capture_output=True, text=True, check=False,
                              **options)
    assert finished.returncode == 0, f"{command}: {finished.returncode}\n{finished.stdout}\n{finished.stderr}"
    return finished


def summary_values(text):
    """A summary's lines by name, each value a float."""
    values = {}
    for line in text.splitlines():
        name, _, value = line.rpartition(": ")
        if name:
            values[name] = float(value)
    return values


@pytest.fixture(scope="session")
def batch_summary(tmp_path_factory):
    """The build folder's runner's summary of the run the tests repeat."""
    if not BATCH:
        pytest.fail("PHOTONSIM_BATCH must name the build folder's photonsim-batch")
    return run([BATCH, *RUN_OPTIONS], cwd=tmp_path_factory.mktemp("batch")).stdout


def assert_module_summary_is_batchs(module_text, batch_text):
    module, batch = summary_values(module_text), summary_values(batch_text)
    expected = [*SUMMARY_LINES, *(f"ended on {line}" for line in WALL_LINES)]
    assert sorted(module) == sorted(expected)
    assert {line: batch[line] for line in expected} == module
    # A run that shows little would compare little.
    assert module["paths"] == 400 and 0 < module["mean scatterings"] and all(
        module[f"ended on {line}"] > 0 for line in WALL_LINES)


def source_and_build_folders():
    return [Path(os.environ[name]).resolve() for name in ("PHOTONSIM_SOURCE_DIR", "PHOTONSIM_BUILD_DIR")]
