"""pip install . offline, into a virtual environment over Debian's packages:
the wheel's module gives the batch runner's summary of the same run."""
import json
import os
import sys
from pathlib import Path

from conftest import SUMMARY_SCRIPT, assert_module_summary_is_batchs, run, source_and_build_folders


def test_pip_install_builds_the_module_that_gives_the_batch_runners_summary(batch_summary, tmp_path):
    source, build = source_and_build_folders()
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", venv])
    environment = {"PATH": f"{Path(os.environ['CMAKE_COMMAND']).parent}:/usr/bin:/bin", "HOME": str(tmp_path),
                   "LC_ALL": "C", "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PIP_NO_CACHE_DIR": "1",
                   "PHOTONSIM_PIP_BUILD_DIR": str(tmp_path / "build"), "PYTHONDONTWRITEBYTECODE": "1"}
    run([venv / "bin/pip", "install", "--no-build-isolation", "--no-index", source], env=environment, cwd=tmp_path)
    # setuptools' own folders went to the temporary one, not into the checkout.
    assert (tmp_path / "build/setuptools").is_dir() and (tmp_path / "build/photonsim.egg-info").is_dir()
    assert not (source / "photonsim.egg-info").exists()

    where = run([venv / "bin/python", "-c", "import json, photonsim, sys; print(json.dumps([photonsim.__file__, sys.path]))"],
                env=environment, cwd=tmp_path).stdout
    module, search_path = json.loads(where)
    assert Path(module).resolve().is_relative_to(venv.resolve()), module
    for entry in search_path:
        assert not any((tmp_path / entry).resolve().is_relative_to(folder) for folder in (source, build)), entry
    summary = run([venv / "bin/python", "-c", SUMMARY_SCRIPT], env=environment, cwd=tmp_path).stdout
    assert_module_summary_is_batchs(summary, batch_summary)
