#!/usr/bin/env bash
# What a three-point sweep costs against its three runs made one by one:
# photonsim-batch --sweep l=50,100,200 and the runs --l 50, --l 100 and
# --l 200 in turn, alternating, the median of each side and their ratio.
# Usage: bench/compare_sweep.sh BUILD [PATHS [RUNS [OPTIONS...]]]
#   (default 30000 paths a point, 7 runs each, the default medium on one thread)
set -euo pipefail
batch=$1/batch/photonsim-batch
paths=${2:-30000}
runs=${3:-7}
shift $(($# < 3 ? $# : 3))
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--threads 1)
values=(50 100 200)

now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.4f\n", e - s }'; }

sweep() {
  local start
  start=$(now)
  "$batch" --paths "$paths" "${options[@]}" --sweep "l=$(IFS=,; echo "${values[*]}")" >/dev/null
  elapsed "$start" "$(now)"
}

separate() {
  local start value
  start=$(now)
  for value in "${values[@]}"; do "$batch" --paths "$paths" "${options[@]}" --l "$value" >/dev/null; done
  elapsed "$start" "$(now)"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sweeps=() separates=()
for ((run = 0; run < runs; ++run)); do
  sweeps+=("$(sweep)")
  separates+=("$(separate)")
done
medianSweep=$(printf '%s\n' "${sweeps[@]}" | median)
medianSeparate=$(printf '%s\n' "${separates[@]}" | median)
echo "l = ${values[*]}, $paths paths a point, ${options[*]}, median of $runs runs each"
echo "sweep: $medianSweep s"
echo "three runs: $medianSeparate s"
awk -v a="$medianSeparate" -v b="$medianSweep" 'BEGIN { printf "sweep / three runs: %.3f\n", b / a }'
