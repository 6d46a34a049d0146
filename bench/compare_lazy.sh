#!/usr/bin/env bash
# The lazy medium's targets, measured side by side in one run: every
# repetition runs each variant once, in reversed order every other
# repetition, and each variant's median counts.
# 1. 100000 spheres of radius 2.5 in 300^3: lazy paths a second over eager Philox's, at least 20x;
# 2. at the defaults' density and radius, N = 10^4 ... 10^8 in a cube of side cbrt(N / 0.004):
#    lazy's ns a step at 10^8 over 10^4, at most 1.5x;
# 3. the defaults: lazy paths a second over the eager lcg's, at least 1.5x;
# 4. the defaults: the lazy step with its drawing over the eager grid step (lcg's replay, without
#    the set-up), at most 1.5x;
# 5. the memory of one path's tables at 10^8, within the default budget, at most 32 MB;
# 6. the eager grid step over a continuum step with the same mean free path, at the defaults, at most 4x;
# 7. the lazy step without drawing (lazy_walk's replay) over a continuum step, at the defaults and
#    in the thick mirror slab, at most 4x;
# 8. our lazy step over Embree's, from embree_walk --generator lazy where it is built, at most 0.5x.
# Usage: bench/compare_lazy.sh [BUILD_FOLDER [REPETITIONS]]   (default: build 5)
# embree_walk is taken from BUILD_FOLDER, else from build-embree; it is not built here.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
repetitions=${2:-5}
walk=$folder/bench/lazy_walk
continuum=$folder/bench/continuum_walk
if [ ! -x "$walk" ] || [ ! -x "$continuum" ]; then
  cmake -S . -B "$folder" >/dev/null
  cmake --build "$folder" -j3 --target lazy_walk continuum_walk >/dev/null
fi
embree=
for candidate in "$folder/bench/embree_walk" build-embree/bench/embree_walk; do
  if [ -x "$candidate" ]; then embree=$candidate && break; fi
done

# The defaults' mean free path, 1 / (n pi R^2), which the slab shares.
meanFreePath=$(awk 'BEGIN { printf "%.6f", 1e6 / (4000 * atan2(0, -1) * 2.5 * 2.5) }')
side() { awk -v n="$1" 'BEGIN { printf "%.6f", exp(log(n / 0.004) / 3) }'; }
counts="10000 100000 1000000 10000000 100000000"
# At 10^8 a few long paths hold most of the steps: fewer paths would time one or two.
declare -A growthPaths=([10000]=2000 [100000]=1000 [1000000]=300 [10000000]=300 [100000000]=100)

declare -A command
command[large.philox]="$walk philox 100 100000 2.5 300"
command[large.lazy]="$walk lazy 1000 100000 2.5 300"
for n in $counts; do command[growth.$n]="$walk lazy ${growthPaths[$n]} $n 2.5 $(side "$n")"; done
command[defaults.lcg]="$walk lcg 5000"
command[defaults.lazy]="$walk lazy 5000"
command[slab.lazy]="$walk lazy 1000 4000 2.5 50 50 400 1"
command[continuum.defaults]="$continuum 200000 $meanFreePath 100 100 100 0"
command[continuum.slab]="$continuum 20000 $meanFreePath 50 50 400 1"
order="large.philox large.lazy"
for n in $counts; do order+=" growth.$n"; done
order+=" defaults.lcg defaults.lazy slab.lazy continuum.defaults continuum.slab"
reversed=$(tr ' ' '\n' <<<"$order" | tac | tr '\n' ' ')

declare -A lines
for ((r = 1; r <= repetitions; r++)); do
  this=$order
  ((r % 2 == 0)) && this=$reversed
  for key in $this; do
    # shellcheck disable=SC2086
    lines[$key]+="$(${command[$key]})"$'\n'
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR == 0 ? "na" : v[int((NR + 1) / 2)]) }'; }
# The median over the repetitions of a lazy_walk field.
m() {
  printf '%s' "${lines[$1]}" | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k && $2 != "na" { print $2 }' | median
}
# continuum_walk's ns a step.
walkStep() { printf '%s' "${lines[continuum.$1]}" | awk '{ print $5 }' | median; }

echo "medians of $repetitions alternating repetitions; one thread; the machine is shared (load $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-18s %10s %9s %11s %10s %11s %12s %9s %10s\n" run paths steps "us a path" "ns a step" "cells a path" \
  "replay ns" "whole MB" "bounded MB"
for key in $order; do
  case $key in continuum.*) continue ;; esac
  printf "%-18s %10s %9s %11s %10s %11s %12s %9s %10s\n" "$key" "$(m "$key" paths)" "$(m "$key" steps)" \
    "$(m "$key" us_path)" "$(m "$key" ns_step)" "$(m "$key" cells_path)" "$(m "$key" replay_ns_step)" \
    "$(m "$key" whole_mb)" "$(m "$key" bounded_mb)"
done
printf "%-18s %21s %11s %10s\n" continuum.defaults "" "" "$(walkStep defaults)"
printf "%-18s %21s %11s %10s\n" continuum.slab "" "" "$(walkStep slab)"
echo

# target NUMBER TEXT RATIO (at least|at most) BOUND
target() {
  awk -v n="$1" -v text="$2" -v ratio="$3" -v sense="$4" -v bound="$5" 'BEGIN {
    holds = sense == "at least" ? ratio >= bound : ratio <= bound
    printf "%s: %s: %.2fx (target %s %gx): %s\n", n, text, ratio, sense, bound, holds ? "holds" : "fails" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

target 1 "100000 in 300^3, lazy $(m large.lazy us_path) us a path, eager philox $(m large.philox us_path)" \
  "$(ratio "$(m large.philox us_path)" "$(m large.lazy us_path)")" "at least" 20
target 2 "ns a step at N = 10^8, $(m growth.100000000 ns_step), over N = 10^4, $(m growth.10000 ns_step)" \
  "$(ratio "$(m growth.100000000 ns_step)" "$(m growth.10000 ns_step)")" "at most" 1.5
echo "   (without drawing, the replay: $(m growth.100000000 replay_ns_step) over $(m growth.10000 replay_ns_step) ns," \
  "$(awk -v a="$(m growth.100000000 replay_ns_step)" -v b="$(m growth.10000 replay_ns_step)" 'BEGIN { printf "%.2fx", a / b }'))"
target 3 "defaults, lazy $(m defaults.lazy us_path) us a path, eager lcg $(m defaults.lcg us_path)" \
  "$(ratio "$(m defaults.lcg us_path)" "$(m defaults.lazy us_path)")" "at least" 1.5
target 4 "defaults, lazy step $(m defaults.lazy ns_step) ns with its drawing, eager grid step $(m defaults.lcg replay_ns_step)" \
  "$(ratio "$(m defaults.lazy ns_step)" "$(m defaults.lcg replay_ns_step)")" "at most" 1.5
awk -v mb="$(m growth.100000000 bounded_mb)" -v whole="$(m growth.100000000 whole_mb)" 'BEGIN {
  printf "5: one path'"'"'s tables at 10^8, %s MB within the default budget (%s MB kept whole) (target at most 32 MB): %s\n",
    mb, whole, mb <= 32 ? "holds" : "fails" }'
target 6 "defaults, eager grid step $(m defaults.lcg replay_ns_step) ns, continuum $(walkStep defaults)" \
  "$(ratio "$(m defaults.lcg replay_ns_step)" "$(walkStep defaults)")" "at most" 4
target 7a "defaults, replayed lazy step $(m defaults.lazy replay_ns_step) ns, continuum $(walkStep defaults)" \
  "$(ratio "$(m defaults.lazy replay_ns_step)" "$(walkStep defaults)")" "at most" 4
target 7b "mirror slab, replayed lazy step $(m slab.lazy replay_ns_step) ns, continuum $(walkStep slab)" \
  "$(ratio "$(m slab.lazy replay_ns_step)" "$(walkStep slab)")" "at most" 4

if [ -z "$embree" ]; then
  echo "8: embree_walk is not built (cmake finds no Embree 3): not measured"
  exit 0
fi
# Fewer paths than embree_walk's own, which spends most of its time placing Embree's media whole.
declare -A embreePaths=([defaults]=500 [large]=40 [slab]=300)
if ! "$embree" --generator lazy --paths 1 --rounds 1 --medium defaults >/dev/null 2>&1; then
  echo "8: $embree takes no --generator lazy: not measured"
  exit 0
fi
for medium in defaults large slab; do
  line=$("$embree" --generator lazy --medium "$medium" --paths "${embreePaths[$medium]}" --rounds 3)
  echo "   $line"
  f() { tr ' ' '\n' <<<"$line" | awk -F= -v k="$1" '$1 == k { print $2 }'; }
  target "8 $medium" "ns a step with the drawing, ours $(f ours_ns_step), embree $(f embree_ns_step)" \
    "$(f ns_step_ratio)" "at most" 0.5
  replayed=-
  case $medium in defaults) replayed=$(m defaults.lazy replay_ns_step) ;; slab) replayed=$(m slab.lazy replay_ns_step) ;;
    large) replayed=$(m large.lazy replay_ns_step) ;; esac
  echo "   (without drawing, lazy_walk's replay: $replayed ns, $(awk -v a="$replayed" -v b="$(f embree_ns_step)" \
    'BEGIN { printf "%.2fx", a / b }') Embree's step)"
done
