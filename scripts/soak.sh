#!/usr/bin/env bash
# Long runs that must not grow: photonsim-batch over a million default paths,
# and the window's automatic run over many ticks (offscreen, ticks fired
# directly). Prints the memory of each near its start and at its end, and
# fails if the end is more than 10 % above the start.
# Usage: scripts/soak.sh [PATHS] [TICKS]   (default 1000000 and 500000)
set -euo pipefail
cd "$(dirname "$0")/.."
paths=${1:-1000000}
ticks=${2:-500000}
scripts/install-deps.sh
scripts/build.sh build >/dev/null

# Peak resident memory (kB) of a running process.
peak_of() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

flat() {
  local name=$1 start=$2 end=$3
  echo "$name: peak memory ${start} kB near the start, ${end} kB at the end"
  awk -v s="$start" -v e="$end" 'BEGIN { exit !(e <= s * 1.1) }' || { echo "$name: memory grew" >&2; return 1; }
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/batch/photonsim-batch --paths "$paths" --histogram "$scratch/histogram.csv" >"$scratch/summary.txt" 2>/dev/null &
batch=$!
sleep 3
start=$(peak_of $batch)
end=$start
while kill -0 $batch 2>/dev/null; do
  now=$(peak_of $batch)
  [ -n "$now" ] && end=$now
  sleep 1
done
wait $batch
flat "photonsim-batch, $paths paths" "$start" "$end"

report=$(QT_QPA_PLATFORM=offscreen build/tests/soak/photonsim-window-soak "$ticks" 2>/dev/null)
echo "$report"
start=$(echo "$report" | sed -n '1s/.*VmHWM:[[:space:]]*\([0-9]*\) kB.*/\1/p')
end=$(echo "$report" | sed -n '2s/.*VmHWM:[[:space:]]*\([0-9]*\) kB.*/\1/p')
flat "window, $ticks ticks" "$start" "$end"
