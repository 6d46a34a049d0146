#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those still missing.
set -euo pipefail

# libqt6opengl6-dev: Qt6Charts' CMake package needs it but qt6-charts-dev does not pull it in.
# qemu-user and g++-aarch64-linux-gnu: the check on other processors (scripts/check_processors.sh).
packages=(g++ clang-14 libclang-rt-14-dev cmake make libgtest-dev libbenchmark-dev libcli11-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev fonts-dejavu-core
  librandom123-dev pybind11-dev python3-dev python3-numpy python3-pytest python3-tqdm python3-matplotlib openmpi-bin libopenmpi-dev
  pkgconf libhdf5-dev python3-h5py libmpfr-dev libtomlplusplus-dev libembree-dev libgsl-dev
  help2man man-db desktop-file-utils python3-venv python3-pip python3-setuptools python3-wheel
  qemu-user g++-aarch64-linux-gnu
  python3-scipy python3-mpmath)  # the reference scripts under tests/reference/

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Missing packages: ${missing[*]}; install them as root (sudo is not available)." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
