#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests (no display needed) and the live
# tests of the real programs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd "${ORRO_BUILD_DIR:-build}"
ctest --output-on-failure -j 2
