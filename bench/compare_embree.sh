#!/usr/bin/env bash
# Our walk against Embree 3's in the three media of bench/embree_walk.cpp,
# with each generator it takes, as a table of its medians over the rounds.
# Usage: bench/compare_embree.sh [BUILD_FOLDER [ROUNDS]]   (default: build-embree 5)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-embree}
rounds=${2:-5}
walk=$folder/bench/embree_walk
if [ ! -x "$walk" ]; then
  cmake -S . -B "$folder" >/dev/null
  cmake --build "$folder" -j3 --target embree_walk >/dev/null
fi

printf "%-9s %-7s %27s %33s %33s %36s %32s\n" "" "" "ns a step" "us a path: set-up" "us a path: whole" \
  "length a path" "scatterings a path"
printf "%-9s %-7s %9s %9s %7s  %10s %10s %9s  %10s %10s %9s  %15s %15s %5s  %13s %13s %5s\n" medium gen \
  ours embree ratio ours embree ratio ours embree ratio ours embree z ours embree z
for generator in philox lazy; do
  # A build from before the lazy generator refuses it.
  "$walk" --generator "$generator" --paths 1 --rounds 1 --medium defaults >/dev/null 2>&1 || continue
  "$walk" --generator "$generator" --rounds "$rounds" | awk '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
    printf "%-9s %-7s %9s %9s %7s  %10s %10s %9s  %10s %10s %9s  %15s %15s %5s  %13s %13s %5s\n",
      f["medium"], f["generator"], f["ours_ns_step"], f["embree_ns_step"], f["ns_step_ratio"],
      f["ours_setup_us"], f["embree_setup_us"], f["setup_us_ratio"],
      f["ours_path_us"], f["embree_path_us"], f["path_us_ratio"],
      f["ours_length"] "±" f["ours_length_se"], f["embree_length"] "±" f["embree_length_se"], f["length_z"],
      f["ours_scatterings"] "±" f["ours_scatterings_se"], f["embree_scatterings"] "±" f["embree_scatterings_se"],
      f["scatterings_z"] }'
done
echo "one thread each; paths a round and rounds as embree_walk prints them; z: the paired paths' mean difference over its standard error"
