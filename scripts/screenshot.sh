#!/usr/bin/env bash
# Installs what is missing, builds, and redraws the README's pictures (the
# main window, the statistics page) without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/tools/photonsim-readme-screenshot docs/main-window.png docs/statistics-page.png
