#!/usr/bin/env bash
# Times the music folder scan against the I/O floor (list the folder, read each file's first 64 KiB and last
# 128 bytes) and against a scan through TagLib, over generated libraries of 1,000 and 10,000 files with a warm
# cache; then a folder of 300 files of 64 KiB of 0xFF (erased flash) against its own floor; then reports the
# resident memory with 10,000 tracks loaded.
# Usage: scripts/bench_scan.sh [benchmark options]
#   ORRO_BUILD_DIR        build folder (default: build)
#   ORRO_BENCH_LIBRARIES  where the generated libraries live (default: <build folder>/bench-libraries; about
#                         5 GB, made on the first run and kept)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORRO_BUILD_DIR:-build}
LIBS=${ORRO_BENCH_LIBRARIES:-$BUILD_DIR/bench-libraries}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j2 --target scan_bench
BENCH="$BUILD_DIR/bench/scan_bench"

"$BENCH" --libraries "$LIBS" "$@"

echo
"$BENCH" --erased-folder "$LIBS/erased-300"

echo
echo "Resident memory with the 10,000 tracks loaded (each scan in a process of its own):"
"$BENCH" --memory ours "$LIBS/library-10000"
"$BENCH" --memory taglib "$LIBS/library-10000"
if [ -x "$BUILD_DIR/orro-scan" ]; then
  python3 - "$BUILD_DIR/orro-scan" "$LIBS/library-10000" <<'PY'
import resource, subprocess, sys
out = subprocess.run([sys.argv[1], "--summary", sys.argv[2]], check=True, stdout=subprocess.PIPE).stdout.decode()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"orro-scan --summary: {out.strip()}  peak resident {peak} KiB")
PY
fi
