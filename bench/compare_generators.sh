#!/usr/bin/env bash
# Paths per second of photonsim-batch with each generator, one thread, no CSV
# output, measured side by side in one run: the repetitions alternate, and
# each side's median counts.
# Usage: bench/compare_generators.sh [BUILD_FOLDER [PATHS [REPETITIONS]]]   (default: build 20000 5)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
paths=${2:-20000}
repetitions=${3:-5}
batch=$folder/batch/photonsim-batch
[ -x "$batch" ] || scripts/build.sh "$folder"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$batch" --paths "$paths" --threads 1 "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times
for ((r = 1; r <= repetitions; r++)); do
  for generator in lcg philox; do
    times[$generator]+="$(seconds --generator "$generator") "
  done
done
echo "$paths default paths on 1 thread, median of $repetitions alternating runs"
for generator in lcg philox; do
  # shellcheck disable=SC2086
  awk -v g="$generator" -v p="$paths" -v s="$(median ${times[$generator]})" \
    'BEGIN { printf "%-7s %8.0f paths/s  %6.1f us a path\n", g, p / s, s / p * 1e6 }'
done
