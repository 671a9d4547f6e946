#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (this is what CI runs):
#   1. the unit tests (no display needed) and the live tests of the real programs under Xvfb, in build/; no test
#      may be skipped (ORRO_REQUIRE_LIVE=1: a missing Xvfb, xdotool or appstreamcli fails its test);
#   2. a Release build (-O3) of the programs, tests and benchmarks with warnings as errors, in build-release/,
#      and its unit tests;
#   3. a configure of the programs alone with the test and benchmark libraries hidden (build-standalone/);
#   4. the unit tests again in a build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking;
#   5. each fuzz target for a bounded time (FUZZ_SECONDS, default 60);
#   6. the arm64 Debian package (the Raspberry Pi's 64-bit system), cross-built in build-package-arm64/ and
#      checked (architecture, Depends, ELF machine), and its unit tests run under qemu's user mode emulation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export ORRO_REQUIRE_LIVE=1

scripts/build.sh
log=$(mktemp)
(cd "${ORRO_BUILD_DIR:-build}" && ctest --output-on-failure -j 2) 2>&1 | tee "$log"
# (A unit test may skip where the machine cannot show its case, e.g. an unreadable file when running as root.)
if grep -E "Test +#[0-9]+: (live\.|metainfo).*Skipped" "$log"; then
  echo "test.sh: a live or packaging test was skipped; in CI every one must run"
  exit 1
fi
rm -f "$log"

RELEASE_DIR=${ORRO_RELEASE_DIR:-build-release}
# Its progress is kept out of the log, but a failure prints what the compiler said.
release_log=$(mktemp)
if ! ORRO_BUILD_DIR=$RELEASE_DIR scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DORRO_WERROR=ON -DORRO_BUILD_BENCH=ON \
  -DORRO_LIVE_TESTS=OFF >"$release_log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$release_log" | tail -n 80
  echo "test.sh: the Release build with warnings as errors failed"
  exit 1
fi
rm -f "$release_log"
(cd "$RELEASE_DIR" && ctest --output-on-failure -j 2 -L unit)

scripts/check_standalone.sh
scripts/sanitize.sh
scripts/fuzz.sh
scripts/package.sh --arch arm64 --test
