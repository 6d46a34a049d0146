#!/usr/bin/env bash
# What writing the results costs: photonsim-batch on the same paths without
# files, with the per-path CSV, and with the HDF5 file, the three in turn,
# each run's time and the median of each; then the time each output adds to
# the run, and the bytes a path of each file.
# Usage: bench/compare_outputs.sh [BUILD_FOLDER [PATHS [RUNS [OPTIONS...]]]]
#   (default: build, 200000 paths, 7 runs each, the default medium on 2 threads)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
paths=${2:-200000}
runs=${3:-7}
shift $(($# < 3 ? $# : 3))
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--threads 2)
batch=$folder/batch/photonsim-batch
[ -x "$batch" ] || scripts/build.sh "$folder"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

seconds() {
  local start end
  start=$(date +%s.%N)
  "$batch" --paths "$paths" "${options[@]}" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

none=() csv=() hdf5=()
for ((run = 0; run < runs; ++run)); do
  none+=("$(seconds)")
  csv+=("$(seconds --per-path "$scratch/paths.csv")")
  hdf5+=("$(seconds --hdf5 "$scratch/run.h5")")
done
m0=$(printf '%s\n' "${none[@]}" | median)
m1=$(printf '%s\n' "${csv[@]}" | median)
m2=$(printf '%s\n' "${hdf5[@]}" | median)
echo "$paths paths, ${options[*]}, median of $runs runs each (seconds)"
echo "no files: $m0"
awk -v t="$m1" -v b="$m0" -v s="$(stat -c %s "$scratch/paths.csv")" -v p="$paths" \
  'BEGIN { printf "--per-path CSV: %s, %+.1f %% of the run, %.1f bytes a path\n", t, 100 * (t - b) / b, s / p }'
awk -v t="$m2" -v b="$m0" -v s="$(stat -c %s "$scratch/run.h5")" -v p="$paths" \
  'BEGIN { printf "--hdf5: %s, %+.1f %% of the run, %.1f bytes a path\n", t, 100 * (t - b) / b, s / p }'
