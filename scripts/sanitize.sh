#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (leak checking included) in build-asan and runs
# the unit tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${ORRO_ASAN_DIR:-build-asan}
if [ ! -f "$DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORRO_SANITIZE=ON \
    -DORRO_LIVE_TESTS=OFF >/dev/null
fi
cmake --build "$DIR" -j "${ORRO_JOBS:-$(nproc)}" --target unit_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$DIR"
ctest --output-on-failure -j 2 -L unit
