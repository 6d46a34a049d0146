# The engine and photonsim-batch for 64-bit ARM Linux, with Debian's
# g++-aarch64-linux-gnu, run here under qemu-aarch64 (qemu-user):
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DPHOTONSIM_WINDOW=OFF \
#     -DPHOTONSIM_HDF5=OFF -DPHOTONSIM_MPI=OFF -DPHOTONSIM_PYTHON=OFF -DPHOTONSIM_BENCHMARKS=OFF -DBUILD_TESTING=OFF
# (scripts/check_processors.sh does this). Its other dependencies are
# header-only (CLI11, Random123, toml++), taken from the host's /usr/include.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# The header-only libraries live beside the host's; no library of the host's is linked.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
