#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice (a
# normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer),
# then fuzzes the set-up texts for two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build -DPHOTONSIM_WERROR=ON
(cd build && ctest --output-on-failure -j"$(nproc)")

scripts/build.sh build-sanitize -DPHOTONSIM_WERROR=ON -DPHOTONSIM_SANITIZE=ON -DPHOTONSIM_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Debug
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)")

# The set-up texts under libFuzzer for two minutes from a fixed seed; any
# finding fails the run.
scripts/fuzz.sh 120 1
