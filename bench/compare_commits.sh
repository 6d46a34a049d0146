#!/usr/bin/env bash
# bench/compare_builds.sh on photonsim-batch as built at two commits (say,
# before and after a change to the engine's arithmetic), each from
# `git archive` into a folder of its own, built once and kept.
# Usage: bench/compare_commits.sh COMMIT_A COMMIT_B [PATHS [RUNS [OPTIONS...]]]
#   (the builds under build-commits/, or $PHOTONSIM_COMMIT_BUILDS)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${PHOTONSIM_COMMIT_BUILDS:-$here/build-commits}

# The batch runner built at commit $1; its path on the last line.
batch_at() {
  local commit folder
  commit=$(git -C "$here" rev-parse --short "$1^{commit}")
  folder=$root/$commit
  if [ ! -x "$folder/build/batch/photonsim-batch" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    git -C "$here" archive "$commit" | tar -x -C "$folder"
    cmake -S "$folder" -B "$folder/build" -DPHOTONSIM_BENCHMARKS=OFF -DPHOTONSIM_MPI=OFF -DPHOTONSIM_PYTHON=OFF >/dev/null
    cmake --build "$folder/build" -j4 --target photonsim-batch >/dev/null
  fi
  echo "$folder/build/batch/photonsim-batch"
}

a=$(batch_at "$1")
b=$(batch_at "$2")
shift 2
exec "$here/bench/compare_builds.sh" "$a" "$b" "$@"
