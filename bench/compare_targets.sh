#!/usr/bin/env bash
# The three speed ratios, each measured side by side in one run (the
# repetitions alternate, and each side's median counts):
# 1. a scattering's cost (the steps' time over their number, apart from the
#    medium's set-up) over a continuum walk's step with the same mean free
#    path in the same box, at the defaults and in a thick slab with mirror
#    side walls;
# 2. building the grid over placing the medium, at the defaults and for
#    100000 spheres of radius 2.5 in 300^3;
# 3. a default path with Philox over one with the lcg (one thread).
# Usage: bench/compare_targets.sh [BUILD_FOLDER [REPETITIONS]]   (default: build 5)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
repetitions=${2:-5}
breakdown=$folder/bench/path_breakdown
continuum=$folder/bench/continuum_walk
batch=$folder/batch/photonsim-batch
[ -x "$breakdown" ] && [ -x "$continuum" ] && [ -x "$batch" ] || scripts/build.sh "$folder"

# The defaults' mean free path, 1 / (n pi R^2): 4000 spheres of radius 2.5 in 100^3.
meanFreePath=$(awk 'BEGIN { printf "%.6f", 1e6 / (4000 * atan2(0, -1) * 2.5 * 2.5) }')

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Field `n` of path_breakdown's line: 1 placing, 2 building, 3 searching, 4 steps, 5 ns a step,
# 6 ns of it the grid's search (a build before that figure prints none: "-").
field() { tr -c '0-9.\n' ' ' <<<"$1" | awk -v n="$2" '{ print (n <= NF ? $n : "-") }'; }
seconds() {
  local start end
  start=$(date +%s.%N)
  "$batch" --paths 20000 --threads 1 "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

declare -A values
add() { values[$1]+="$2 "; }
for ((r = 1; r <= repetitions; r++)); do
  for medium in defaults large slab; do
    case $medium in
      defaults) line=$("$breakdown" 10000) ;;
      large) line=$("$breakdown" 300 100000 2.5 300) ;;
      slab) line=$("$breakdown" 1000 4000 2.5 50 50 400 1) ;;
    esac
    for n in 1 2 4 5 6; do add "$medium.$n" "$(field "$line" "$n")"; done
  done
  add continuum.defaults "$("$continuum" 200000 "$meanFreePath" 100 100 100 0 | awk '{ print $5 }')"
  add continuum.slab "$("$continuum" 20000 "$meanFreePath" 50 50 400 1 | awk '{ print $5 }')"
  add lcg "$(seconds --generator lcg)"
  add philox "$(seconds --generator philox)"
done

m() {
  # shellcheck disable=SC2086
  case ${values[$1]} in -*) echo - ;; *) median ${values[$1]} ;; esac
}
echo "medians of $repetitions alternating runs (microseconds a path, nanoseconds a step; of a step, the grid's"
echo "search replayed on its own, and the rest, the step's own work)"
printf "%-9s %9s %9s %7s %9s %9s %9s %10s %9s %9s\n" medium placing indexing steps "a step" "grid's" "the rest" continuum \
  "1: step" "2: index"
for medium in defaults large slab; do
  step=$(m "$medium.5")
  walk=-
  [ "$medium" = large ] || walk=$(m "continuum.$medium")
  awk -v n="$medium" -v p="$(m "$medium.1")" -v b="$(m "$medium.2")" -v s="$(m "$medium.4")" -v t="$step" -v w="$walk" \
    -v g="$(m "$medium.6")" \
    'BEGIN { printf "%-9s %9.2f %9.2f %7.1f %9.1f %9s %9s %10s %9s %8.2fx\n", n, p, b, s, t,
             (g == "-" ? "-" : sprintf("%.1f", g)), (g == "-" ? "-" : sprintf("%.1f", t - g)), w,
             (w == "-" ? "-" : sprintf("%.2fx", t / w)), b / p }'
done
awk -v l="$(m lcg)" -v p="$(m philox)" \
  'BEGIN { printf "3: a default path, philox %.1f us, lcg %.1f us: %.2fx\n", p / 20000 * 1e6, l / 20000 * 1e6, p / l }'
echo "targets: 1 at most 2x, 2 at most 1x, 3 at most 1.5x"
