#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs each for a
# bounded time. Any crash, leak or time-out fails the run; the input that caused it is kept under
# build-fuzz/artifacts/. Seeds come from the test fixtures (built by the normal build).
#   FUZZ_SECONDS=600 scripts/fuzz.sh            # run longer
#   scripts/fuzz.sh fuzz_mp3                    # one target only
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-60}
FUZZ_DIR=${ORRO_FUZZ_DIR:-build-fuzz}

ORRO_BUILD_DIR=${ORRO_BUILD_DIR:-build} scripts/build.sh >/dev/null
"${ORRO_BUILD_DIR:-build}/tests/make_fuzz_seeds" . "$FUZZ_DIR/seeds" >/dev/null
# A JPEG cover seed when ImageMagick is at hand (the fixture writer makes PNG only).
if command -v convert >/dev/null 2>&1; then
  convert "$FUZZ_DIR/seeds/cover/gradient.png" -quality 80 "$FUZZ_DIR/seeds/cover/gradient.jpg" || true
  convert "$FUZZ_DIR/seeds/cover/gradient.png" -interlace JPEG "$FUZZ_DIR/seeds/cover/progressive.jpg" || true
fi

if [ ! -f "$FUZZ_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRO_FUZZ=ON \
    -DBUILD_TESTING=OFF -DORRO_WERROR=OFF >/dev/null
fi
cmake --build "$FUZZ_DIR" -j "$(nproc)" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$FUZZ_DIR"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi

failed=0
passed=0
mkdir -p "$FUZZ_DIR/artifacts"
for t in "${targets[@]}"; do
  seeds="$FUZZ_DIR/seeds/${t#fuzz_}"
  corpus="$FUZZ_DIR/corpus/$t"
  mkdir -p "$corpus" "$seeds"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  # A cover's decode stays within a few tens of MB by our own readers (a 3000x3000 progressive JPEG needs
  # 28 MiB) and under 300 MB through SDL_image (33.5 million pixels, converted once): 512 MB, and libFuzzer's
  # limit on one allocation with it, stops any reader that trusts a size its bytes do not hold (a PNG chunk
  # declaring 2 GiB once did).
  rss_limit=2048
  [ "$t" = fuzz_cover ] && rss_limit=${FUZZ_COVER_RSS_MB:-512}
  if "$FUZZ_DIR/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb="$rss_limit" -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/artifacts/$t-" "$corpus" "$seeds" \
      >"$FUZZ_DIR/$t.log" 2>&1; then
    passed=$((passed + 1))
    grep -E "stat::number_of_executed_units|cov:" "$FUZZ_DIR/$t.log" | tail -2 | sed 's/^/  /'
  else
    failed=$((failed + 1))
    echo "fuzz: $t FAILED; log: $FUZZ_DIR/$t.log"
    grep -E "ERROR|SUMMARY|Test unit written" "$FUZZ_DIR/$t.log" | head -5 | sed 's/^/  /'
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
