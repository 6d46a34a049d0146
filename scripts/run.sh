#!/usr/bin/env bash
# Installs what is missing, builds, and traces a modest run at the default parameters.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/batch/photonsim-batch --paths 2000 "$@"
