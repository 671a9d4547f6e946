#!/usr/bin/env bash
# Configures and builds Orro in ./build (or $ORRO_BUILD_DIR) with the given extra CMake options. The project's
# own builds treat warnings as errors (ORRO_WERROR=ON; a plain CMake configure leaves it off). ORRO_JOBS sets the
# number of parallel build jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORRO_BUILD_DIR:-build}
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DORRO_WERROR=ON "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "$@"
fi
cmake --build "$BUILD_DIR" -j "${ORRO_JOBS:-$(nproc)}"
