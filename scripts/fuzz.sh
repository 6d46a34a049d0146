#!/usr/bin/env bash
# Builds the engine's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes the set-up texts for SECONDS seconds,
# starting from the seed corpus in tests/fuzz/corpus, then the parameter file's
# reader and the sample file's reader each for half as long from
# tests/fuzz/parameter_corpus and tests/fuzz/sample_corpus. Exits non-zero on any
# finding; the input that found it is kept in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [SECONDS [SEED]]   (default 120 seconds, a random seed;
# the same seed replays the same inputs)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
seed=${2:-0}
scripts/install-deps.sh
CC=clang-14 CXX=clang++-14 scripts/build.sh build-fuzz -DPHOTONSIM_FUZZ=ON -DPHOTONSIM_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p build-fuzz/findings
# New inputs go to a scratch corpus; the seeds in the repository stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fuzz() {
  local target=$1 time=$2 corpus=$3
  mkdir -p "$scratch/$target"
  "build-fuzz/tests/fuzz/$target" -max_total_time="$time" -seed="$seed" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "$scratch/$target" "$corpus"
}
fuzz set_up_fuzz "$seconds" tests/fuzz/corpus
fuzz parameter_file_fuzz "$((seconds / 2))" tests/fuzz/parameter_corpus
fuzz sample_file_fuzz "$((seconds / 2))" tests/fuzz/sample_corpus
