#!/usr/bin/env bash
# Installs what is missing, builds the window and what it links (not the
# tests and benchmarks, which scripts/test.sh builds), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target photonsim
exec build/ui/photonsim "$@"
