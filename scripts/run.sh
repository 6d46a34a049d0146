#!/usr/bin/env bash
# Installs what is missing, builds, and traces a modest run at the default parameters.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
exec build/batch/photonsim-batch --paths 2000 "$@"
