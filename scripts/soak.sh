#!/usr/bin/env bash
# Long runs that must not grow: photonsim-batch over a million default paths,
# and the window's automatic run over many ticks (offscreen, ticks fired
# directly). Prints the peak memory of each near its start and at its end,
# and fails if the end is more than 10 % above the start, or if a run failed
# or was too short to measure.
# Usage: scripts/soak.sh [PATHS] [TICKS]   (default 1000000 and 500000)
set -euo pipefail
cd "$(dirname "$0")/.."
paths=${1:-1000000}
ticks=${2:-500000}
scripts/install-deps.sh
scripts/build.sh build >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Peak resident memory (kB) of a running process; empty once it has ended.
peak_of() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

flat() {
  local name=$1 start=$2 end=$3
  if ! [[ $start =~ ^[0-9]+$ && $end =~ ^[0-9]+$ ]]; then
    echo "$name: no measurement (the run failed or was too short)" >&2
    return 1
  fi
  echo "$name: peak memory ${start} kB near the start, ${end} kB at the end"
  awk -v s="$start" -v e="$end" 'BEGIN { exit !(e <= s * 1.1) }' || { echo "$name: memory grew" >&2; return 1; }
}

# The batch: first sample once it has run a few seconds, last just before it ends.
build/batch/photonsim-batch --paths "$paths" --histogram "$scratch/histogram.csv" \
  >"$scratch/batch.out" 2>"$scratch/batch.err" &
batch=$!
sleep 3
start=$(peak_of $batch)
end=
while kill -0 $batch 2>/dev/null; do
  now=$(peak_of $batch)
  [ -n "$now" ] && end=$now
  sleep 1
done
wait $batch || { cat "$scratch/batch.err" >&2; exit 1; }
flat "photonsim-batch, $paths paths" "$start" "$end"

QT_QPA_PLATFORM=offscreen build/tests/soak/photonsim-window-soak "$ticks" >"$scratch/window.out" \
  2>"$scratch/window.err" || { cat "$scratch/window.err" >&2; exit 1; }
cat "$scratch/window.out"
start=$(sed -n '1s/.*VmHWM:[[:space:]]*\([0-9]*\) kB.*/\1/p' "$scratch/window.out")
end=$(sed -n '2s/.*VmHWM:[[:space:]]*\([0-9]*\) kB.*/\1/p' "$scratch/window.out")
flat "window, $ticks ticks" "$start" "$end"
