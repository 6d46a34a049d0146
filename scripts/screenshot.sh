#!/usr/bin/env bash
# Installs what is missing, builds, and redraws the window's pictures in
# docs/ (the main window, the statistics page, the sweep's chart) without a
# display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/tools/photonsim-readme-screenshot docs/main-window.png docs/statistics-page.png \
  docs/sweep-chart.png
