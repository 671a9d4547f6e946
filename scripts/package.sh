#!/usr/bin/env bash
# Builds the Debian package: a Release build of the programs alone for the prefix /usr, packed by
# `cpack -G DEB` into <dir>/orro_<version>_<arch>.deb, then checked with lintian (its errors fail the script).
#   scripts/package.sh [--arch arm64|armhf] [--test] [CMake options...]
# Without --arch: for this machine, in build-package/ (or $ORRO_PACKAGE_DIR). With --arch: cross-built with
# Debian's cross compiler and the architecture's -dev packages (installed by scripts/install-cross-deps.sh),
# in build-package-<arch>/; the package's architecture, its Depends (computed by dpkg-shlibdeps from the
# target's libraries) and the programs' ELF machine are checked. --test (with --arch) also builds the unit
# tests for the target and runs them under qemu's user mode emulation with SDL's dummy drivers.
# Needs dpkg-dev (dpkg-shlibdeps) and, for the check, lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
ARCH=""
TEST=0
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) ARCH=${2:?--arch needs arm64 or armhf}; shift 2 ;;
    --arch=*) ARCH=${1#--arch=}; shift ;;
    --test) TEST=1; shift ;;
    *) break ;;
  esac
done
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
CROSS=()
DIR=${ORRO_PACKAGE_DIR:-build-package}
if [ -n "$ARCH" ]; then
  case "$ARCH" in
    arm64) MACHINE="AArch64" ;;
    armhf) MACHINE="ARM" ;;
    *) echo "package: unknown architecture $ARCH (arm64 or armhf)" >&2; exit 1 ;;
  esac
  scripts/install-cross-deps.sh "$ARCH"
  DIR=${ORRO_PACKAGE_DIR:-build-package-$ARCH}
  CROSS=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$ARCH.cmake")
elif [ "$TEST" = 1 ]; then
  echo "package: --test is for a cross-built package (--arch)" >&2
  exit 1
fi
TESTING=OFF
[ "$TEST" = 1 ] && TESTING=ON
cmake -S . -B "$DIR" "${GEN[@]}" "${CROSS[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=$TESTING -DORRO_LIVE_TESTS=OFF -DORRO_BUILD_BENCH=OFF "$@"
cmake --build "$DIR" -j "${ORRO_JOBS:-$(nproc)}"
rm -f "$DIR"/orro_*.deb
(cd "$DIR" && cpack -G DEB)
deb=$(ls "$DIR"/orro_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

if [ -n "$ARCH" ]; then
  fail() { echo "package: $*" >&2; exit 1; }
  [ "$(dpkg-deb --field "$deb" Architecture)" = "$ARCH" ] || fail "the package's architecture is not $ARCH"
  depends=$(dpkg-deb --field "$deb" Depends)
  for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libfyaml0 libfribidi0 libharfbuzz0b libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
  done
  recommends=$(dpkg-deb --field "$deb" Recommends)
  for font in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji; do
    grep -q "$font" <<<"$recommends" || fail "Recommends lacks $font: $recommends"
  done
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked"
  for prog in orro orro-scan orro-widgets; do
    machine=$(LC_ALL=C readelf -h "$unpacked/usr/bin/$prog" | sed -n 's/^ *Machine: *//p')
    [ "$machine" = "$MACHINE" ] || fail "usr/bin/$prog is built for '$machine', not $MACHINE"
  done
  echo "package: architecture $ARCH, Depends for $ARCH, programs built for $MACHINE"
fi

if command -v lintian >/dev/null 2>&1; then
  lintian_out=$(lintian --fail-on error --info "$deb") || { echo "$lintian_out"; exit 1; }
  echo "$lintian_out"
  # Every program has its manual page, and every page renders without a message from groff.
  if grep -E '^[EW]: .*(no-manual-page|manual-page|groff-message)' <<<"$lintian_out"; then
    echo "package: lintian reports the manual pages above" >&2
    exit 1
  fi
  echo "package: lintian reports no errors and nothing about the manual pages"
else
  echo "package: lintian is not installed; not checked"
fi

if [ "$TEST" = 1 ]; then
  # The unit tests through the emulator (CMAKE_CROSSCOMPILING_EMULATOR), from the project root.
  (cd "$DIR" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$(nproc)" -L unit)
  echo "package: the unit tests pass on $ARCH under emulation"
fi
