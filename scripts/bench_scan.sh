#!/usr/bin/env bash
# Times the music folder scan against the I/O floor (list the folder, read each file's first 64 KiB and last
# 128 bytes), read by one thread and by as many threads as the scan uses, and against a scan through TagLib,
# over generated libraries of 1,000, 10,000 and 100,000 short files: warm (medians of repetitions, then of
# interleaved rounds), then cold
# (the page cache dropped before every scan); then a folder of 300 files of 64 KiB of 0xFF (erased flash)
# against its own floor; then the resident memory with 100,000 tracks loaded.
# Usage: scripts/bench_scan.sh [benchmark options]
#   ORRO_BUILD_DIR        build folder (default: build)
#   ORRO_BENCH_LIBRARIES  where the generated libraries live, outside the source tree (default:
#                         /tmp/orro-bench-libraries; about 3.3 GB, made on the first run and kept: remove the
#                         folder when done)
#   ORRO_BENCH_REPEATS    repetitions of each timing (default: 5 warm, 3 cold)
#   ORRO_BENCH_ROUNDS     interleaved warm rounds at 10,000 and 100,000 files (default: 15)
#   ORRO_BENCH_COLD       0 skips the cold runs
# Cold runs drop the whole page cache where that is allowed (as root, outside a container that forbids it);
# elsewhere they evict each library file's cached pages with posix_fadvise, which leaves the folder listing and
# the inodes cached: the table names which of the two was done.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORRO_BUILD_DIR:-build}
LIBS=${ORRO_BENCH_LIBRARIES:-/tmp/orro-bench-libraries}
# The benchmarks are off in a default build: turn them on (a build folder made here is RelWithDebInfo).
cmake -S . -B "$BUILD_DIR" -DORRO_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j2 --target scan_bench orro-scan
BENCH="$BUILD_DIR/bench/scan_bench"

"$BENCH" --libraries "$LIBS" --repeats "${ORRO_BENCH_REPEATS:-5}" "$@"
# The warm ratios side by side: each round times every scan once, in turn.
"$BENCH" --interleaved --libraries "$LIBS" --sizes 10000,100000 --repeats "${ORRO_BENCH_ROUNDS:-15}" 2>/dev/null

if [ "${ORRO_BENCH_COLD:-1}" != 0 ]; then
  "$BENCH" --cold --libraries "$LIBS" --sizes 10000,100000 --repeats "${ORRO_BENCH_REPEATS:-3}" 2>/dev/null
fi

echo
"$BENCH" --erased-folder "$LIBS/erased-300"

echo
echo "Resident memory with the 100,000 tracks loaded (each scan in a process of its own):"
"$BENCH" --memory ours "$LIBS/short-100000"
python3 - "$BUILD_DIR/orro-scan" "$LIBS/short-100000" <<'PY'
import resource, subprocess, sys
out = subprocess.run([sys.argv[1], "--summary", sys.argv[2]], check=True, stdout=subprocess.PIPE).stdout.decode()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"orro-scan --summary: {out.strip()}  peak resident {peak} KiB")
PY
