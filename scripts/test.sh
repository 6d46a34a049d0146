#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice (a
# normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer),
# then fuzzes the set-up texts for two minutes. Every step runs even when one
# before it failed; the script ends with each pass's time and slowest tests,
# and fails if any step did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

failed=()
report=()

# The five tests of CTest's JUnit report that took longest.
slowest() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as tree
cases = tree.parse(sys.argv[1]).getroot().iter("testcase")
for seconds, name in sorted(((float(case.get("time", 0)), case.get("name")) for case in cases), reverse=True)[:5]:
    print(f"  {seconds:8.1f} s  {name}")
EOF
}

# A span of SECONDS as minutes and seconds.
span() { echo "$(($1 / 60)) min $(($1 % 60)) s"; }

# pass NAME FOLDER CMAKE-OPTIONS...: builds FOLDER and runs its tests.
pass() {
  local name=$1 folder=$2
  shift 2
  local junit=$PWD/$folder/ctest-times.xml started=$SECONDS
  rm -f "$junit"
  if ! scripts/build.sh "$folder" "$@"; then
    failed+=("the $name build")
    return
  fi
  local built=$SECONDS
  (cd "$folder" && ctest --output-on-failure -j"$(nproc)" --output-junit "$junit") || failed+=("the $name tests")
  report+=("The $name pass: build $(span $((built - started))), tests $(span $((SECONDS - built))); slowest tests:")
  if [ -f "$junit" ]; then report+=("$(slowest "$junit")"); fi
}

pass normal build -DPHOTONSIM_WERROR=ON
pass sanitizer build-sanitize -DPHOTONSIM_WERROR=ON -DPHOTONSIM_SANITIZE=ON -DPHOTONSIM_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Debug

# The set-up texts under libFuzzer for two minutes from a fixed seed; any
# finding fails the run.
started=$SECONDS
scripts/fuzz.sh 120 1 || failed+=("the fuzzing")
report+=("The fuzzing: $(span $((SECONDS - started)))")

echo
printf '%s\n' "${report[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'Failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "All passed."
