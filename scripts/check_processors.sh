#!/usr/bin/env bash
# Checks that photonsim-batch gives the same files on other processors as on
# this one: runs of every source with absorption, a lazy medium of 10^8
# spheres, an eager Philox medium and a geometric sweep, traced natively,
# under qemu-x86_64 -cpu Nehalem (x86-64 without AVX or FMA: glibc's libm
# without FMA, the engine's baseline SIMD target) and by a 64-bit ARM build
# under qemu-aarch64, cross-built here with cmake/aarch64-linux-gnu.cmake.
# The per-path tables, exits, histograms, sweep tables and summaries must be
# equal byte for byte and the
# HDF5 files in every dataset and every attribute but the times and the
# command line (the ARM build has no HDF5, so its run files are left out).
#
# Before the runs, the floating-point flags are checked on each processor
# (tests/portable/floating_point_faults), and the SIMD target the engine
# takes under Nehalem must be the baseline (tests/portable/best_simd_target).
#
# Usage: scripts/check_processors.sh [--only nehalem|aarch64] [--aarch64-build FOLDER] BATCH
#   BATCH            the native photonsim-batch of an HDF5 build, e.g. build/batch/photonsim-batch
#   --only           one of the two comparisons; both by default
#   --aarch64-build  the folder of the ARM build, configured and built here (default build-aarch64)
# Leaves its files in a temporary folder, removed unless a check fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

only="" armBuild=$root/build-aarch64
while [ $# -gt 1 ]; do
  case $1 in
    --only) only=$2 ;;
    --aarch64-build) armBuild=$2 ;;
    *) echo "check_processors.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ $# -eq 1 ] || { sed -n '/^# Usage/,/^# Leaves/p' "$0" >&2; exit 2; }
native=$1
# The build's portable programs, beside its batch/ folder.
programs=$(dirname "$(dirname "$native")")/tests/portable

nehalem=(qemu-x86_64 -cpu Nehalem)
arm=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
# The HDF5 files are read with Debian's h5py, whatever python3 comes first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
work=$(mktemp -d)
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# The runs: a name and photonsim-batch's options, all on 2 threads (the files
# are the same for any number).
common=(--threads 2 --paths 3000 --absorption 0.01)
declare -A runs=(
  [pencil]="--source pencil --wall-reflection 0.5"
  [disc]="--source disc --beam-radius 20 --sphere-reflectivity 0.9"
  [gaussian]="--source gaussian --beam-radius 10 --output-reflection 0.3"
  [lambertian]="--source lambertian --wall-reflection 0.5"
  [lazy]="--generator lazy --seed 7 --scatterers 100000000 --lx 20000 --ly 20000 --l 100 --radius 2
          --source gaussian --beam-radius 2000"
  [philox]="--generator philox --seed 11 --source disc --beam-radius 30"
)
order="pencil disc gaussian lambertian lazy philox"
sweep=(--threads 2 --paths 500 --absorption 0.01 --source lambertian --sweep radius=1:4:4:log)

# Every run of `order` and the sweep by the executable "$2..." into folder $1;
# without HDF5 files when $1 is arm.
trace() {
  local folder=$work/$1 name
  shift
  mkdir -p "$folder"
  for name in $order; do
    local files=(--per-path "$folder/$name.per_path.csv" --exits "$folder/$name.exits.csv"
                 --histogram "$folder/$name.histogram.csv")
    [[ $folder == */arm ]] || files+=(--hdf5 "$folder/$name.h5")
    # shellcheck disable=SC2086  # the options are words
    "$@" "${common[@]}" ${runs[$name]} "${files[@]}" >"$folder/$name.summary.txt" 2>>"$folder/stderr.log" ||
      fail "$name exited with $? under $*"
  done
  local files=(--sweep-table "$folder/sweep.table.csv")
  [[ $folder == */arm ]] || files+=(--hdf5 "$folder/sweep.h5")
  "$@" "${sweep[@]}" "${files[@]}" >"$folder/sweep.summary.txt" 2>>"$folder/stderr.log" || fail "the sweep exited with $? under $*"
}

# The files of folder $1 against the native ones.
compare() {
  local found=$work/$1 file
  for file in "$work"/native/*; do
    local name=${file##*/}
    case $name in
      stderr.log) continue ;;  # the progress, if any, with its times
      *.h5)
        [[ $1 == arm ]] && continue
        PYTHONPATH=$root/tests/hdf5 PYTHONDONTWRITEBYTECODE=1 "$python" "$root/tests/hdf5/same_run_files.py" \
          "$found/$name" "$file" || fail "$1/$name differs" ;;
      *) cmp -s "$found/$name" "$file" || fail "$1/$name differs: $(cmp "$found/$name" "$file" 2>&1 | head -1)" ;;
    esac
  done
  echo "$1: $(find "$found" -type f | wc -l) files compared with the native ones"
}

# The engine and photonsim-batch alone: the window, MPI, Python and HDF5 are
# not at hand for ARM. The header-only libraries come from the host.
buildArm() {
  cmake -S "$root" -B "$armBuild" --toolchain "$root/cmake/aarch64-linux-gnu.cmake" -DPHOTONSIM_WERROR=ON \
    -DPHOTONSIM_WINDOW=OFF -DPHOTONSIM_HDF5=OFF -DPHOTONSIM_MPI=OFF -DPHOTONSIM_PYTHON=OFF \
    -DPHOTONSIM_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$armBuild" -j"$(nproc)" --target photonsim-batch floating_point_faults >/dev/null
}

# The flags' check of folder $2 under "$3...", named $1.
checkFlags() {
  local name=$1 folder=$2
  shift 2
  local found
  found=$("$@" "$folder/floating_point_faults") || fail "the floating-point flags ($name)"
  echo "floating-point flags ($name): $found"
}

trace native "$native"
if [ "$only" != aarch64 ]; then
  echo "SIMD target natively: $("$programs/best_simd_target")"
  taken=$("${nehalem[@]}" "$programs/best_simd_target")
  echo "SIMD target under Nehalem: $taken"
  [ "$taken" = baseline ] || fail "the engine takes $taken under Nehalem, not the baseline"
  checkFlags nehalem "$programs" "${nehalem[@]}"
  trace nehalem "${nehalem[@]}" "$native"
  compare nehalem
fi
if [ "$only" != nehalem ]; then
  buildArm
  checkFlags aarch64 "$armBuild/tests/portable" "${arm[@]}"
  trace arm "${arm[@]}" "$armBuild/batch/photonsim-batch"
  compare arm
fi

if [ $failed -ne 0 ]; then
  echo "A check failed; the files are in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "Every file the same as the native one (${only:-nehalem and aarch64})"
