#!/usr/bin/env bash
# Paths per second of two photonsim-batch executables (say, before and after
# a change) on the same run, alternating, and the median of each and their
# ratio: both measured side by side on the same machine at the same time.
# Usage: bench/compare_builds.sh BATCH_A BATCH_B [PATHS [RUNS [OPTIONS...]]]
#   (default 50000 paths, 7 runs each, the default medium on one thread)
# With PHOTONSIM_BENCH_CLOCK=cpu a run's time is its processor time (user and
# system, GNU time's), which a machine shared with other work disturbs less
# than the time on the wall, as long as the run has a thread of its own.
set -euo pipefail
a=$1
b=$2
paths=${3:-50000}
runs=${4:-7}
shift $(($# < 4 ? $# : 4))
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--threads 1)

clock=${PHOTONSIM_BENCH_CLOCK:-wall}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# Paths per second of one run of executable $1.
rate() {
  local start end seconds
  if [ "$clock" = cpu ]; then
    /usr/bin/time -f "%U %S" -o "$times" "$1" --paths "$paths" "${options[@]}" >/dev/null
    awk -v p="$paths" '{ printf "%.1f\n", p / ($1 + $2) }' "$times"
    return
  fi
  start=$(date +%s.%N)
  "$1" --paths "$paths" "${options[@]}" >/dev/null
  end=$(date +%s.%N)
  awk -v p="$paths" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", p / (e - s) }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratesA=() ratesB=()
for ((run = 0; run < runs; ++run)); do
  ratesA+=("$(rate "$a")")
  ratesB+=("$(rate "$b")")
done
medianA=$(printf '%s\n' "${ratesA[@]}" | median)
medianB=$(printf '%s\n' "${ratesB[@]}" | median)
echo "$paths paths, ${options[*]}, median of $runs runs each, $clock clock"
echo "A $a: $medianA paths/s"
echo "B $b: $medianB paths/s"
awk -v a="$medianA" -v b="$medianB" 'BEGIN { printf "B / A: %.3f\n", b / a }'
