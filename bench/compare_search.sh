#!/usr/bin/env bash
# Paths per second of photonsim-batch: brute force on one thread, the grid on
# one thread and the grid on all threads, at the default parameters and at a
# large medium of the same density, measured side by side in one run.
# Usage: bench/compare_search.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
batch=$folder/batch/photonsim-batch
[ -x "$batch" ] || scripts/build.sh "$folder"

# Paths per second of one run: `rate PATHS OPTIONS...`
rate() {
  local paths=$1
  shift
  local start end
  start=$(date +%s.%N)
  "$batch" --paths "$paths" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v p="$paths" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", p / (e - s) }'
}

compare() {
  local name=$1 paths=$2
  shift 2
  local brute grid all
  brute=$(rate "$paths" "$@" --search brute --threads 1)
  grid=$(rate "$paths" "$@" --search grid --threads 1)
  all=$(rate "$paths" "$@" --search grid)
  awk -v n="$name" -v b="$brute" -v g="$grid" -v a="$all" 'BEGIN {
    printf "%-44s %12.1f %12.1f %12.1f %8.2fx %8.2fx\n", n, b, g, a, g / b, a / b }'
}

echo "paths per second on $(nproc) cores"
printf "%-44s %12s %12s %12s %9s %9s\n" "medium" "brute, 1" "grid, 1" "grid, all" "grid/1" "all/1"
compare "defaults (4000 of radius 2.5 in 100^3)" 5000
compare "large (100000 of radius 2.5 in 300^3)" 100 --scatterers 100000 --lx 300 --ly 300 --l 300
