#!/usr/bin/env bash
# Paths per second of photonsim-mpi on one rank and on two, one thread each,
# at the default parameters and search without CSV output, measured side by
# side in one run: the repetitions alternate, and each side's median counts.
# The start-up and end of mpirun (a run of one path, measured alongside) are
# taken off, so that the rates are those of tracing; the whole runs' rates are
# shown too. Then rank 0's rate of taking blocks in (build/bench/block_merge_rate).
# Usage: bench/compare_ranks.sh [BUILD_FOLDER [PATHS [REPETITIONS]]]   (default: build 200000 5)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
paths=${2:-200000}
repetitions=${3:-5}
mpi=$folder/mpi/photonsim-mpi
merge=$folder/bench/block_merge_rate
[ -x "$mpi" ] && [ -x "$merge" ] || scripts/build.sh "$folder"

# One machine: shared memory only, without probing for network transports.
launch=(mpirun -q --mca pml ob1 --mca btl self,vader)
[ "$(id -u)" -eq 0 ] && launch+=(--allow-run-as-root)

# Seconds of one run: `seconds RANKS PATHS`
seconds() {
  local start end
  start=$(date +%s.%N)
  "${launch[@]}" -n "$1" "$mpi" --paths "$2" --threads 1 >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times
for ((r = 1; r <= repetitions; r++)); do
  for ranks in 1 2; do
    times[$ranks,start]+="$(seconds "$ranks" 1) "
    times[$ranks,run]+="$(seconds "$ranks" "$paths") "
  done
done

echo "photonsim-mpi, $paths default paths, one thread a rank, $(nproc) cores, median of $repetitions"
printf "%-6s %12s %12s %14s %14s\n" "ranks" "start-up s" "run s" "paths/s, run" "paths/s, tracing"
declare -A rate
for ranks in 1 2; do
  # shellcheck disable=SC2086
  start=$(median ${times[$ranks,start]})
  # shellcheck disable=SC2086
  run=$(median ${times[$ranks,run]})
  whole=$(awk -v p="$paths" -v t="$run" 'BEGIN { printf "%.0f", p / t }')
  tracing=$(awk -v p="$paths" -v t="$run" -v s="$start" 'BEGIN { printf "%.0f", (p - 1) / (t - s) }')
  rate[$ranks,whole]=$whole
  rate[$ranks,tracing]=$tracing
  printf "%-6s %12s %12s %14s %14s\n" "$ranks" "$start" "$run" "$whole" "$tracing"
done
awk -v a="${rate[1,whole]}" -v b="${rate[2,whole]}" -v c="${rate[1,tracing]}" -v d="${rate[2,tracing]}" \
  'BEGIN { printf "2 ranks / 1 rank: %.2fx tracing, %.2fx whole runs\n", d / c, b / a }'

echo
"$merge"
