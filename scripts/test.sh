#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the unit tests (no display needed) and the live tests of the real programs under Xvfb;
#   2. the unit tests again in a build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking;
#   3. each fuzz target for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd "${ORRO_BUILD_DIR:-build}" && ctest --output-on-failure -j 2)
scripts/sanitize.sh
scripts/fuzz.sh
