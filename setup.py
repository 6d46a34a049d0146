"""The module for pip: the project's CMake builds the engine and the module
only, in Release, and the wheel takes the extension it makes."""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent
# setuptools' default build/ is the project's main build folder; build-pip/
# is one of its own, kept for the next install. PHOTONSIM_PIP_BUILD_DIR
# moves it, as the test of pip install does to a temporary folder.
BUILD = Path(os.environ.get("PHOTONSIM_PIP_BUILD_DIR", SOURCE / "build-pip")).resolve()
VERSION = re.search(r"project\(photonsim VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        cmake = os.environ.get("CMAKE", "cmake")
        folder = BUILD / "cmake"
        subprocess.run([cmake, "-S", str(SOURCE), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                        "-DPHOTONSIM_MODULE_ONLY=ON", f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        # The cores this process may run on, which taskset limits.
        jobs = len(os.sched_getaffinity(0))
        subprocess.run([cmake, "--build", str(folder), "--target", "photonsim_python", f"-j{jobs}"], check=True)
        built = folder / "python" / f"photonsim{sysconfig.get_config_var('EXT_SUFFIX')}"
        target = Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=VERSION,
    ext_modules=[Extension("photonsim", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    packages=[],
    py_modules=[],
    options={"build": {"build_base": str(BUILD / "setuptools")},
             "egg_info": {"egg_base": str(BUILD)}},
)
