#!/usr/bin/env bash
# Checks that the three programs configure with the run-time libraries' development packages alone (libmpg123
# among them: the engine decodes MP3 itself for gapless playing): GoogleTest, Google Benchmark and TagLib are
# hidden from CMake and pkg-config, and the tests are off.
#   scripts/check_standalone.sh           configure only (CI)
#   scripts/check_standalone.sh --build   and build the programs
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${ORRO_STANDALONE_DIR:-build-standalone}
mkdir -p "$DIR"
# pkg-config that knows nothing of the test-only modules.
cat >"$DIR/pkg-config-hiding" <<'SH'
#!/bin/sh
for a in "$@"; do
  case "$a" in
    taglib* | benchmark* | gtest* | gmock*) echo "hidden from this build: $a" >&2; exit 1 ;;
  esac
done
exec pkg-config "$@"
SH
chmod +x "$DIR/pkg-config-hiding"
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
rm -f "$DIR/CMakeCache.txt"
cmake -S . -B "$DIR" "${GEN[@]}" -DBUILD_TESTING=OFF -DORRO_WERROR=ON \
  -DPKG_CONFIG_EXECUTABLE="$PWD/$DIR/pkg-config-hiding" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$DIR/configure.log" 2>&1 || {
  cat "$DIR/configure.log"
  echo "check_standalone: the programs do not configure without the test libraries"
  exit 1
}
echo "check_standalone: the programs configure without GoogleTest, Google Benchmark and TagLib"
if [ "${1:-}" = --build ]; then
  cmake --build "$DIR" -j "$(nproc)" --target orro orro-scan orro-widgets
  echo "check_standalone: the programs build without them"
fi
