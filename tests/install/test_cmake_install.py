"""cmake --install into a temporary prefix: the installed runners, window,
module, man pages and desktop entry work with nothing of the build folder."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

from conftest import RUN_OPTIONS, SUMMARY_SCRIPT, assert_module_summary_is_batchs, run, \
    source_and_build_folders

PROGRAMS = ("photonsim", "photonsim-batch", "photonsim-mpi" if os.environ.get("MPIEXEC") else None)
RUNNERS = [name for name in PROGRAMS[1:] if name]


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    run([os.environ["CMAKE_COMMAND"], "--install", os.environ["PHOTONSIM_BUILD_DIR"], "--prefix", prefix])
    return prefix


@pytest.fixture(scope="module")
def clean_environment(tmp_path_factory):
    """No variable of the build or of ctest: the system's own search paths only."""
    return {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path_factory.mktemp("home")), "LC_ALL": "C"}


@pytest.fixture(scope="module")
def module_file(prefix):
    modules = list(prefix.rglob("photonsim*.so"))
    assert len(modules) == 1, modules
    return modules[0]


def test_every_file_is_installed_in_its_place(prefix):
    for name in filter(None, PROGRAMS):
        assert os.access(prefix / "bin" / name, os.X_OK), name
    assert (prefix / "share/applications/photonsim.desktop").is_file()
    assert (prefix / "share/icons/hicolor/scalable/apps/photonsim.svg").is_file()
    for name in filter(None, PROGRAMS):
        assert (prefix / "share/man/man1" / f"{name}.1").is_file(), name
    assert (prefix / "share/doc/photonsim/guide.md").is_file()


def test_the_module_lies_where_the_interpreter_looks_under_its_own_prefix(prefix, module_file):
    # Under the interpreter's prefix for local installs (Debian's /usr/local,
    # CMake's default) the same folder needs no PYTHONPATH.
    folder = module_file.parent.relative_to(prefix)
    finished = run([sys.executable, "-c", "import json, sys, sysconfig; print(json.dumps([sysconfig.get_path('data'), sys.path]))"],
                   env={"PATH": "/usr/bin:/bin"})
    local_prefix, search_path = json.loads(finished.stdout)
    assert str(Path(local_prefix) / folder) in search_path, folder


def test_installed_programs_find_their_libraries_without_the_build_folder(prefix, module_file, clean_environment):
    for program in [*(prefix / "bin" / name for name in filter(None, PROGRAMS)), module_file]:
        dynamic = run(["readelf", "--dynamic", program]).stdout
        for folder in source_and_build_folders():
            assert str(folder) not in dynamic, program
        libraries = run(["ldd", program], env=clean_environment).stdout
        assert "not found" not in libraries, libraries


def test_installed_batch_runner_helps_and_runs_as_the_build_folders(prefix, batch_summary, clean_environment,
                                                                    tmp_path):
    assert "Usage: photonsim-batch [OPTIONS]" in run([prefix / "bin/photonsim-batch", "--help"],
                                                     env=clean_environment).stdout
    installed = run([prefix / "bin/photonsim-batch", *RUN_OPTIONS], env=clean_environment, cwd=tmp_path).stdout
    assert installed == batch_summary
    assert "mean path length: " in installed


@pytest.mark.skipif("photonsim-mpi" not in RUNNERS, reason="built without photonsim-mpi")
def test_installed_mpi_runner_on_two_ranks_gives_the_batch_runners_summary(prefix, batch_summary,
                                                                         clean_environment, tmp_path):
    # Shared memory only, as the runner's own tests start it.
    mpirun = [os.environ["MPIEXEC"], "-q", "--timeout", "120", "--oversubscribe", "--mca", "pml", "ob1", "--mca",
              "btl", "self,vader", "--mca", "btl_vader_single_copy_mechanism", "none",
              *(["--allow-run-as-root"] if os.geteuid() == 0 else []), "-n", "2"]
    installed = run([*mpirun, prefix / "bin/photonsim-mpi", *RUN_OPTIONS], env=clean_environment, cwd=tmp_path)
    assert installed.stdout == batch_summary


def shown_man_page(prefix, clean_environment, name):
    page = prefix / "share/man/man1" / f"{name}.1"
    shown = run(["man", "--warnings", "-l", page], env={**clean_environment, "MANPAGER": "cat", "MANWIDTH": "200"})
    assert shown.stderr == ""
    text = shown.stdout
    assert re.search(rf"^NAME\n\s+{name} - trace photon paths", text, re.MULTILINE), text[:400]
    assert re.search(r"^EXAMPLES\n\s+\S", text, re.MULTILINE), text
    assert re.search(r"^SEE ALSO\n\s+photonsim", text, re.MULTILINE), text
    return text


def test_window_man_page_reads_without_warnings_and_names_its_installed_guide(prefix, clean_environment):
    text = shown_man_page(prefix, clean_environment, "photonsim")
    # The page names the guide under the configured prefix; this install put it under its own.
    guide = re.search(r"^\s+/\S*/(share/doc/photonsim/guide\.md)$", text, re.MULTILINE)
    assert guide, text
    assert (prefix / guide.group(1)).is_file()


@pytest.mark.parametrize("name", RUNNERS)
def test_man_page_reads_without_warnings_and_holds_every_option(prefix, clean_environment, name):
    text = shown_man_page(prefix, clean_environment, name)
    options = set(re.findall(r"--[a-z][a-z-]*", run([prefix / "bin" / name, "--help"],
                                                      env=clean_environment).stdout))
    assert len(options) > 20
    assert sorted(option for option in options if option not in text) == []


def test_desktop_entry_is_valid_and_names_the_installed_window_and_icon(prefix, clean_environment):
    entry = prefix / "share/applications/photonsim.desktop"
    validator = shutil.which("desktop-file-validate", path=clean_environment["PATH"])
    assert validator, "desktop-file-validate is missing: run scripts/install-deps.sh"
    validated = run([validator, entry], env=clean_environment)
    assert validated.stdout + validated.stderr == ""
    keys = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    assert os.access(prefix / "bin" / keys["Exec"].split()[0], os.X_OK)
    icon = ElementTree.parse(prefix / f"share/icons/hicolor/scalable/apps/{keys['Icon']}.svg").getroot()
    assert icon.tag == "{http://www.w3.org/2000/svg}svg"
    assert len(icon.findall(".//{http://www.w3.org/2000/svg}circle")) >= 3


def test_installed_window_starts_and_keeps_running(prefix, clean_environment, tmp_path):
    window = subprocess.Popen([prefix / "bin/photonsim"], env={**clean_environment, "QT_QPA_PLATFORM": "offscreen"},
                              cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        time.sleep(1.5)
        assert window.poll() is None, window.communicate()[0]
    finally:
        window.kill()
        window.wait()


def test_installed_module_alone_gives_the_batch_runners_summary(module_file, prefix, batch_summary,
                                                                clean_environment, tmp_path):
    environment = {**clean_environment, "PYTHONPATH": str(module_file.parent), "PYTHONDONTWRITEBYTECODE": "1"}
    where = run([sys.executable, "-c", "import json, photonsim, sys; print(json.dumps([photonsim.__file__, sys.path]))"],
                env=environment, cwd=tmp_path).stdout
    module, search_path = json.loads(where)
    assert Path(module).resolve() == module_file.resolve()
    assert Path(module).resolve().is_relative_to(prefix.resolve())
    for entry in search_path:
        for folder in source_and_build_folders():
            assert not (tmp_path / entry).resolve().is_relative_to(folder), entry
    module = run([sys.executable, "-c", SUMMARY_SCRIPT], env=environment, cwd=tmp_path).stdout
    assert_module_summary_is_batchs(module, batch_summary)
