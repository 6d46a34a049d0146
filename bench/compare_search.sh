#!/usr/bin/env bash
# Paths per second of photonsim-batch: brute force on one thread (the
# reference), the grid on one thread and the grid on all threads, at the
# default parameters and at a large medium of the same density, measured side
# by side in one run; then, per medium, where a path's time goes with the grid.
# Usage: bench/compare_search.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
batch=$folder/batch/photonsim-batch
breakdown=$folder/bench/path_breakdown
[ -x "$batch" ] && [ -x "$breakdown" ] || scripts/build.sh "$folder"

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

# `compare NAME BRUTE_PATHS GRID_PATHS OPTIONS...`: each run lasts about a
# second or more, so that starting the process does not count.
compare() {
  local name=$1 brutePaths=$2 gridPaths=$3
  shift 3
  local brute grid all
  brute=$(rate "$brutePaths" "$@" --search brute --threads 1)
  grid=$(rate "$gridPaths" "$@" --search grid --threads 1)
  all=$(rate "$gridPaths" "$@" --search grid)
  awk -v n="$name" -v b="$brute" -v g="$grid" -v a="$all" 'BEGIN {
    printf "%-40s %10.1f %10.1f %10.1f %8.2fx %8.2fx\n", n, b, g, a, g / b, a / b }'
}

echo "paths per second on $(nproc) cores"
printf "%-40s %10s %10s %10s %9s %9s\n" "medium" "brute, 1" "grid, 1" "grid, all" "grid/1" "all/1"
compare "defaults (4000 of radius 2.5 in 100^3)" 10000 100000
compare "large (100000 of radius 2.5 in 300^3)" 200 4000 --scatterers 100000 --lx 300 --ly 300 --l 300

echo
echo "microseconds a path, grid on one thread"
echo "defaults: $("$breakdown" 20000)"
echo "large:    $("$breakdown" 1000 100000 2.5 300)"
